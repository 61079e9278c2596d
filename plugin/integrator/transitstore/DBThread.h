#pragma once
// The transit store: integrators hand it transits and image rows through two queues and
// never wait for a database. Its own thread first writes every queued transit to the local
// journal (SYNCRO 0), so that a crash at any moment leaves it on disk, then tries SQL Server
// (when one is configured and reachable, with the white/black-list checks and alarms) and
// marks the journal row SYNCRO 1 when the server took it. A journal that cannot be written
// never holds the queue: the transits it refused are held (a bounded number) and written
// once it takes rows again; image rows go to SQL Server only.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LocalTransitStore.h"
#include "TransitRecords.h"
#include "TransitStoreSettings.h"
#include "TransitWriter.h"
#include "platform/Tick.h"

class DBThread {
public:
    // localFolder: where "Dazivezi.vu" lies (created there when missing).
    DBThread(const TransitStoreSettings& settings, const std::string& localFolder, Clock& clock = Clock::System());
    ~DBThread();
    DBThread(const DBThread&) = delete;
    DBThread& operator=(const DBThread&) = delete;

    // Starts the store's two threads: one journals each queued transit at once, the other
    // tries SQL Server, so that a server that hangs never keeps a transit in memory only.
    void Run();
    // Asks the thread to end and waits: the transit in hand is finished, the transits still
    // queued and those the journal refused are journalled locally (queued ones SYNCRO 0, one
    // transaction, no server attempt while the journal takes them), the image rows still
    // queued are dropped. Every transit then kept nowhere is named on the error stream.
    void Stop();

    int AddTransit(TransitRecord transit);   // always 0
    int AddImage(TransitImageRow row);       // always 1

    // One cycle of the thread: a pause, every queued transit journalled, then up to 4
    // transits tried on the server (every one in hand when the variant drains the queue),
    // then up to 4 image rows (or one image pass).
    void RunCycle();

    // The local journal operations.
    // Writes the transit's local row with its alarm code from the local plate list;
    // false (printed) when the row could not be written.
    bool StoreLocal(const TransitRecord& transit, int syncro);
    int CheckLocalPlateList(const TransitRecord& transit, int list, int tolerance) const;
    bool InsertLocalTransit(const TransitRecord& transit, int alarmCode, int syncro);

    void SetLocalBusyTimeout(int ms) { local.SetBusyTimeout(ms); }
    const std::string& LocalPath() const { return local.Path(); }
    const TransitStoreSettings& Settings() const { return settings; }
    // Transits in memory: queued, in hand for the server, or refused by the journal.
    size_t QueuedTransits() const;
    // At most this many transits refused by the journal are held; past it the oldest goes.
    static constexpr size_t kMaxHeld = 10000;
    // At most this many journalled transits wait for the server; past it the oldest are left
    // to the local uplink.
    static constexpr size_t kMaxInHand = 2000;
    size_t QueuedImages() const;
    const wxString& ConnectionString() const { return connectionString; }

private:
    struct QueuedTransit {
        TransitRecord transit;
        std::int64_t localId = 0;        // its journal row; 0 while not journalled
        std::chrono::steady_clock::time_point journalledAt;
        bool serverDone = false;         // the server part ran
        int syncro = 0;
    };

    void Entry();          // the server thread: transits to SQL Server, image rows
    void JournalEntry();   // the journal thread: queued transits to disk at once
    void JournalStep();
    void ServerStep();
    void ImageStep();
    bool ShouldStop() const { return stopRequested.load(); }
    bool UseServer() const { return settings.server.length() > 4; }
    // The syncro value; recheck: first look whether the server already holds it.
    int WriteToServer(const TransitRecord& transit, bool recheck);
    void WriteImage(const TransitImageRow& row);
    void ImagePass();
    int LocalAlarm(const TransitRecord& transit) const;
    // Every queued transit to the journal in one transaction, then in hand for the server.
    void TakeQueued();
    void MarkSent(std::int64_t localId);
    bool JournalHeld();
    void Hold(const QueuedTransit& item);
    // The rows' IDs; empty when the journal refused them (reported once per cause).
    std::vector<std::int64_t> WriteRows(const std::deque<QueuedTransit>& items);
    void ReportJournalFault(const std::string& cause, bool busy, const QueuedTransit* first);
    void ReportUnkept(const QueuedTransit& item, const char* why);
    void JournalRest();

    const TransitStoreSettings settings;
    Clock& clock;
    LocalTransitStore local;
    TransitWriter writer;
    wxString connectionString;

    mutable std::mutex transitMutex;
    std::deque<QueuedTransit> transits;
    // Under transitMutex too. inHand is filled by the journal thread and emptied by the
    // server thread; held is filled by the server thread and written by the journal thread.
    std::deque<QueuedTransit> inHand;   // taken from the queue, waiting for the server try
    size_t inHandTaking = 0;            // taken, on their way to inHand
    std::deque<QueuedTransit> held;     // the server part done, refused by the journal
    // The journal thread's own.
    std::string journalFault;           // the cause last reported; empty while the journal works
    bool journalRefused = false;        // this cycle: no further journal try
    bool leftToUplinkSaid = false;
    // The server thread's own: when the image pass may try a server that was down.
    std::uint32_t imageFailedTick = 0;
    unsigned imageBackoffMs = 0;
    mutable std::mutex imageMutex;
    std::deque<TransitImageRow> images;

    std::atomic<bool> stopRequested{false};
    std::thread thread;
    std::thread journalThread;
};
