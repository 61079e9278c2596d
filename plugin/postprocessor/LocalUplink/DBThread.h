#pragma once
// The local uplink's worker: every synchronisation period it mirrors the server's plate
// list into the local journal, uploads the journal's transits that missed the server and
// marks them, and removes transits and images past the storage time. The journal is the
// integrators' "Dazivezi.vu" in the program folder; the uplink never creates it.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SyncRecords.h"
#include "TransitWriter.h"
#include "platform/Tick.h"

class CppSQLite3DB;

namespace localuplink {

struct UplinkConfig {
    wxString server, database, user, password;
    int siteId = 0;
    int periodMinutes = 5;
    int storageDays = 5;
    std::string programFolder;   // where the journal lies and stored image paths resolve
};

class DBThread {
public:
    static constexpr int kMaxPerCycle = 10000;
    static constexpr int kLocalBusyMs = 1000;

    explicit DBThread(const UplinkConfig& config, Clock& clock = Clock::System());
    ~DBThread();
    DBThread(const DBThread&) = delete;
    DBThread& operator=(const DBThread&) = delete;

    void Run();
    // Asks the worker to end and waits for it: a cycle in progress ends after the insert
    // in hand (the inserted transits are still marked).
    void Stop();
    // Only asks: the worker (or a cycle run by the caller) ends at its next check.
    void RequestStop() { stopRequested = true; }

    // One cycle: plate list mirror, pending read, upload and marks, retention.
    void RunCycle();

    // The steps of a cycle.
    void ReadPendingTransits();
    void UploadTransits();
    void MarkUploaded(const std::vector<int>& localIds);
    void ReadLocalPlateList();
    void MirrorPlateList();
    void PurgeLocalTransits();
    void PurgeServerTransits();
    void PurgeServerImages();

    std::vector<PendingTransit> Pending() const;
    std::vector<PlateEntry> LocalPlates() const;
    TransitWriter& Writer() { return writer; }
    const std::string& LocalPath() const { return localPath; }
    const wxString& ConnectionString() const { return connectionString; }
    unsigned Cycles() const { return cycles.load(); }

    // Called on the worker at named points: "cycle" (count of cycles begun), "uploaded"
    // (transits inserted so far), "marking" (ids about to be marked).
    using StepHook = std::function<void(const std::string& step, int count)>;
    void SetStepHook(StepHook hook) { stepHook = std::move(hook); }

private:
    void Entry();
    bool ShouldStop() const { return stopRequested.load(); }
    bool OpenLocal(CppSQLite3DB& db) const;
    void Hook(const char* step, int count) const
    {
        if (stepHook) stepHook(step, count);
    }
    wxDateTime CutOff() const;

    const UplinkConfig config;
    Clock& clock;
    std::string localPath;
    wxString connectionString;
    TransitWriter writer;
    bool serverListComplete = false;

    mutable std::mutex pendingMutex;
    std::vector<PendingTransit> pending;
    mutable std::mutex plateMutex;
    std::vector<PlateEntry> localPlates;

    StepHook stepHook;
    std::atomic<unsigned> cycles{0};
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

} // namespace localuplink
