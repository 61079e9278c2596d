#pragma once
// The remote mirror's worker: on one timer it copies the site server's pending transits,
// with their alarms and pictures, to a remote server of the same layout, marks them and
// clears them (and the alarms) from the site server; on another it makes the site
// server's Platelist a copy of the remote one.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TransitWriter.h"
#include "platform/Tick.h"

namespace remotemirror {

struct MirrorConfig {
    wxString localServer, localDatabase, localUser, localPassword;
    wxString remoteServer, remoteDatabase, remoteUser, remotePassword;
    wxString remoteFolder;          // as the setting names it ("C:\remimg\")
    bool removeLocalImages = false;
    int transitPeriodSeconds = 30;
    int plateListPeriodMinutes = 5;
    std::string programFolder;      // where stored paths and a Windows folder resolve
};

// Where a transit's picture goes: <remote folder>/<DD_MM_YYYY>/<file name>.
struct RemoteImageTarget {
    std::string dayFolder;
    std::string path;
    bool nameUsable = false;   // a name "", "." or ".." is never copied
};
RemoteImageTarget MakeRemoteImageTarget(const std::string& remoteFolder, const wxDateTime& transitTime,
                                        const wxString& imageFile);

class DBThread {
public:
    explicit DBThread(const MirrorConfig& config, Clock& clock = Clock::System());
    ~DBThread();
    DBThread(const DBThread&) = delete;
    DBThread& operator=(const DBThread&) = delete;

    void Run();
    // Asks the worker to end and waits; the marking loop's retries end too.
    void Stop();
    void RequestStop() { stopRequested = true; }

    void TransitPass();
    void PlateListPass();
    void CopyTransits();
    void MirrorServerPlateList();

    TransitWriter& Local() { return local; }
    TransitWriter& Remote() { return remote; }
    const std::string& RemoteFolder() const { return remoteFolder; }
    unsigned TransitPasses() const { return transitPasses.load(); }
    unsigned PlateListPasses() const { return plateListPasses.load(); }

    // Called on the worker: "copied" (transits copied so far), "marked" (marks so far),
    // "mark retry" (failed mark attempts so far).
    using StepHook = std::function<void(const std::string& step, int count)>;
    void SetStepHook(StepHook hook) { stepHook = std::move(hook); }

private:
    void Entry();
    bool ShouldStop() const { return stopRequested.load(); }
    void ConnectBoth();
    void CopyPicture(const ServerTransit& transit, const RemoteImageTarget& target) const;
    void Hook(const char* step, int count) const
    {
        if (stepHook) stepHook(step, count);
    }

    const MirrorConfig config;
    Clock& clock;
    std::string remoteFolder;   // resolved
    wxString localConnection, remoteConnection;
    TransitWriter local, remote;

    StepHook stepHook;
    std::atomic<unsigned> transitPasses{0}, plateListPasses{0};
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

} // namespace remotemirror
