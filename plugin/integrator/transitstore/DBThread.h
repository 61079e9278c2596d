#pragma once
// The transit store: integrators hand it transits and image rows through two queues and
// never wait for a database; its own thread writes each transit to SQL Server (when one is
// configured and reachable, with the white/black-list checks and alarms) and then to the
// local journal, marked SYNCRO 1 when the server insert succeeded. A journal that cannot be
// written never holds the queue: the transits it refused are held (a bounded number) and
// written with the next transit that goes through; image rows go to SQL Server only.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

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

    // Starts the store thread.
    void Run();
    // Asks the thread to end and waits: the transit in hand is finished, the transits still
    // queued and those the journal refused are journalled locally (queued ones SYNCRO 0, one
    // transaction, no server attempt while the journal takes them), the image rows still
    // queued are dropped. Every transit then kept nowhere is named on the error stream.
    void Stop();

    int AddTransit(TransitRecord transit);   // always 0
    int AddImage(TransitImageRow row);       // always 1

    // One cycle of the thread: a pause, then up to 4 transits (every queued one when the
    // variant drains the queue) and up to 4 image rows (or one image pass).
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
    // Transits in memory: queued, or refused by the journal and held for a retry.
    size_t QueuedTransits() const;
    // At most this many transits refused by the journal are held; past it the oldest goes.
    static constexpr size_t kMaxHeld = 10000;
    size_t QueuedImages() const;
    const wxString& ConnectionString() const { return connectionString; }

private:
    struct QueuedTransit {
        TransitRecord transit;
        bool serverDone = false;   // the server part ran; only the local row is left
        int syncro = 0;
    };

    void Entry();
    bool ShouldStop() const { return stopRequested.load(); }
    bool UseServer() const { return settings.server.length() > 4; }
    int WriteToServer(const TransitRecord& transit);   // the syncro value
    void WriteImage(const TransitImageRow& row);
    void ImagePass();
    int LocalAlarm(const TransitRecord& transit) const;
    // The journal step of one transit, or of the held ones once the journal takes rows again.
    void Journal(const QueuedTransit& item);
    bool JournalHeld();
    void Hold(const QueuedTransit& item);
    bool WriteRows(const std::deque<QueuedTransit>& items);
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
    std::deque<QueuedTransit> held;   // refused by the journal; under transitMutex too
    std::string journalFault;         // the cause last reported; empty while the journal works
    mutable std::mutex imageMutex;
    std::deque<TransitImageRow> images;

    std::atomic<bool> stopRequested{false};
    std::thread thread;
};
