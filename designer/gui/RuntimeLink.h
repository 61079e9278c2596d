#pragma once
// The designer's side of the runtime link: one short TCP connection per transfer. A
// download fetches the runtime's project package, an upload sends ours and a reboot request
// asks the runtime to restart; uploads and reboot requests pass when the first answer holds
// "<OK>". The link has no authentication: it is meant for trusted networks only.
#include <cstdint>
#include <string>
#include <wx/thread.h>

class Clock;
class wxEvtHandler;

enum RuntimeLinkMode { kRuntimeDownload = 0, kRuntimeUpload = 1, kRuntimeReboot = 2 };

constexpr int kRuntimeLinkPort = 14400;
constexpr size_t kMaxPackageBytes = 1000000;   // a package must stay below this
constexpr std::uint32_t kDownloadLimitMs = 10000;

struct RuntimeLinkJob {
    int mode = kRuntimeDownload;
    std::string address;          // dotted IPv4 address as typed; names are not resolved
    int port = kRuntimeLinkPort;
    std::string projectFolder;    // upload: the project sent
    std::string projectName;
    std::string keyFolder;        // folder of the machine key that opens the stored password
    std::string receiveFolder;    // download: the folder the received project replaces
    Clock* clock = nullptr;       // the download's time limit (the real clock when null)
};

// The whole transfer; true when it succeeded (for a download: the project is in place).
bool RunRuntimeLink(const RuntimeLinkJob& job);

// A transfer beside the GUI thread; reports ID_RUNTIME_LINK_DONE or ID_RUNTIME_LINK_FAILED
// with the mode to owner and deletes itself.
class StartThread : public wxThread {
public:
    StartThread(wxEvtHandler* owner, RuntimeLinkJob job);
    ~StartThread() override;

    // Creates and runs a transfer; false when the thread could not start.
    static bool Launch(wxEvtHandler* owner, const RuntimeLinkJob& job);

protected:
    ExitCode Entry() override;

private:
    wxEvtHandler* owner_;
    RuntimeLinkJob job_;
};
