#pragma once
// Shared by the core tests: temporary folders, a program tree with plug-ins, and the
// warnings and assertions the code under test reports.
#include <string>
#include <vector>
#include <wx/log.h>
#include <wx/string.h>
#include "platform/Paths.h"

// A fresh folder under /tmp, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    wxString wx() const { return wxString::FromUTF8(path_); }

private:
    std::string path_;
};

// Makes dir/plugin/<kind>/ and links target there under the given file name.
void LinkPlugin(const std::string& programFolder, const std::string& kind, const std::string& target,
                const std::string& fileName);
// The fake plug-in of a kind ("camera" -> .../fakes/plugin/camera/FakeCamera.so).
std::string FakePath(const std::string& kind);
// A program tree holding the fake plug-in of every kind under its own name.
void LinkAllFakes(const std::string& programFolder);
std::string TestPluginPath(const std::string& name);   // core_test_<name>.so

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// Collects wx warnings and assertion messages while it lives.
class LogCapture : public wxLog {
public:
    LogCapture();
    ~LogCapture() override;
    std::vector<std::string> warnings;
    std::vector<std::string> asserts;
    bool HasWarning(const std::string& text) const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* previous_;
    static LogCapture* current_;
    static void OnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg);
};

// Little-endian bytes of hand-built record files.
class Bytes {
public:
    Bytes& i32(int value);
    Bytes& str(const std::string& cp1252);
    std::string data;
};
