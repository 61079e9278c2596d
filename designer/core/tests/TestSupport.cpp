/*
 * Backs the core tests with real folders, links and files. A test makes a TempDir, and
 * LinkAllFakes turns it into a program tree by finding each fake with FakePath and linking it in
 * with LinkPlugin. LogCapture takes over the wx log target and assert handler, which are shared by
 * the whole process, and gives them back when it is destroyed. Bytes builds record files field by
 * field.
 */
#include "TestSupport.h"
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>
#include "platform/Paths.h"
#include "DorvTestPaths.h"

namespace {

// Keeps wxWidgets initialised from before the first test until after the last one. GoogleTest owns
// the registered object and deletes it.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};
::testing::Environment* const wxEnv = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

void RemoveTree(const std::string& path)
{
    std::string cmd;
    // Only our own mkdtemp folders come here.
    if (path.rfind("/tmp/dorv-core-", 0) == 0) {
        pid_t pid = fork();
        if (pid == 0) {
            execlp("rm", "rm", "-rf", path.c_str(), static_cast<char*>(nullptr));
            // Reached only if rm could not be started. _exit ends the child without running the
            // exit handlers or flushing the buffers it copied from the test process.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

}  // namespace

TempDir::TempDir()
{
    char pattern[] = "/tmp/dorv-core-XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir() { RemoveTree(path_); }

void LinkPlugin(const std::string& programFolder, const std::string& kind, const std::string& target,
                const std::string& fileName)
{
    std::string folder = programFolder + "/plugin/" + kind;
    MakeDirs(folder);
    std::string link = folder + "/" + fileName;
    // symlink fails if the name is already taken, so an earlier link is removed first; a missing
    // one does no harm.
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink failed: " + link);
}

std::string FakePath(const std::string& kind)
{
    static const std::pair<const char*, const char*> names[] = {
        {"camera", "FakeCamera"}, {"lpr", "FakeLPR"}, {"trigger", "FakeTrigger"},
        {"integrator", "FakeIntegrator"}, {"postprocessor", "FakeProcessor"}, {"board", "FakeBoard"}};
    for (const auto& n : names) {
        if (kind == n.first)
            return std::string(DORV_TEST_BIN_DIR) + "/fakes/plugin/" + kind + "/" + n.second + ".so";
    }
    throw std::runtime_error("no fake of kind " + kind);
}

void LinkAllFakes(const std::string& programFolder)
{
    for (const char* kind : {"camera", "lpr", "trigger", "integrator", "postprocessor", "board"}) {
        std::string target = FakePath(kind);
        // The link keeps the file name of the target, the part after the last slash, such as
        // FakeCamera.so.
        LinkPlugin(programFolder, kind, target, target.substr(target.rfind('/') + 1));
    }
}

std::string TestPluginPath(const std::string& name)
{
    return DORV_TEST_BIN_DIR + "/core-test-plugins/core_test_" + name + ".so";
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

LogCapture* LogCapture::current_ = nullptr;

LogCapture::LogCapture()
{
    previous_ = wxLog::SetActiveTarget(this);
    // The assert handler is a static function and finds the capture through this pointer, so only
    // one capture should live at a time.
    current_ = this;
    wxSetAssertHandler(&LogCapture::OnAssert);
}

LogCapture::~LogCapture()
{
    wxSetDefaultAssertHandler();
    current_ = nullptr;
    wxLog::SetActiveTarget(previous_);
}

bool LogCapture::HasWarning(const std::string& text) const
{
    return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    if (level == wxLOG_Warning)
        warnings.push_back(std::string(msg.utf8_str()));
}

void LogCapture::OnAssert(const wxString&, int, const wxString&, const wxString&, const wxString& msg)
{
    if (current_)
        current_->asserts.push_back(std::string(msg.utf8_str()));
}

Bytes& Bytes::i32(int value)
{
    // Unsigned, so the shifts are well defined for negative values too. The lowest byte goes
    // first: 300 gives 2C 01 00 00, and -1 gives four FF bytes.
    std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
    return *this;
}

Bytes& Bytes::str(const std::string& cp1252)
{
    i32(static_cast<int>(cp1252.size()));
    data += cp1252;
    return *this;
}
