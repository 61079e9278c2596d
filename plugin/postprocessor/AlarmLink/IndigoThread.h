#pragma once
// Carries out one request's steps on a thread of its own, with its own copies: console
// lines, the NVR calls and the event-list commands (argv, never a shell), at most
// kMaxRunning requests at once, each command within its time limit.
#include <atomic>
#include <string>
#include <vector>

#include "AlarmLinkRequest.h"
#include "platform/ConnectionPool.h"

namespace alarmlink {

struct RequestContext {
    std::string nvrAddress;
    std::string runtimeAddress;
    std::string commandFolder;   // "<program>/AlarmLink"
    std::string command;         // a plain file name in that folder
    int commandLimitMs = 0;      // <= 0: no limit
    const std::atomic<bool>* cancel = nullptr;   // true: running commands are killed
    bool skipCommands = false;   // commands are left out (and said so)
};

// Runs the steps on the calling thread.
void RunRequestSteps(const std::vector<RequestStep>& steps, const RequestContext& context);
// The request threads of one running server.
class IndigoThreads {
public:
    static constexpr size_t kMaxRunning = 8;
    IndigoThreads() = default;
    ~IndigoThreads() { Stop(); }
    IndigoThreads(const IndigoThreads&) = delete;
    IndigoThreads& operator=(const IndigoThreads&) = delete;

    // Runs the steps on a thread of its own. With kMaxRunning requests still running, the
    // request's events and bookmarks are sent at once on the calling thread, its commands
    // are not run, and that is printed.
    void Start(std::vector<RequestStep> steps, RequestContext context);
    // Kills the commands still running and waits for every request thread.
    void Stop();
    unsigned Refused() const { return threads_.Refused(); }

private:
    std::atomic<bool> cancel_{false};
    ConnectionPool threads_{kMaxRunning};
};

// argv of an event's command: the path, the keyword (upper case, trimmed), the bookmark and
// the alarm id.
std::vector<std::string> CommandArguments(const std::string& path, const AlarmLinkEvent& row);

} // namespace alarmlink
