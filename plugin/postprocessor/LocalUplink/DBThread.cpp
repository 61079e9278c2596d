/*
 * Runs the synchronisation on a background thread: Entry sleeps in short steps until a period has
 * passed, then RunCycle does its steps in a fixed order. ReadPendingTransits fills the list that
 * UploadTransits walks, and the ids that the writer accepted go on to MarkUploaded, so a transit
 * is marked only after its upload succeeded. The server steps share one writer and connect and
 * disconnect it in turn, so they must not overlap. The two lists have their own mutexes because
 * other threads may copy them through Pending and LocalPlates.
 */
#include "Utf8Text.h"
#include "DBThread.h"

#include <cstdio>

#include "ConnectionString.h"
#include "LocalTransitStore.h"
#include "platform/CppSQLite3.h"
#include "platform/Paths.h"

namespace localuplink {

namespace {

std::string Utf8(const wxString& s) { return ToUtf8(s); }

constexpr unsigned kStartPauseMs = 2500;
constexpr unsigned kPauseMs = 250;

} // namespace

DBThread::DBThread(const UplinkConfig& c, Clock& clk)
    : config(c), clock(clk), localPath(JoinPath(c.programFolder, LocalTransitStore::kFileName))
{
    const std::string cs =
        SqlServerConnectionString(Utf8(c.server), Utf8(c.database), Utf8(c.user), Utf8(c.password));
    connectionString = wxString::FromUTF8(cs.data(), cs.size());
}

DBThread::~DBThread() { Stop(); }

void DBThread::Run()
{
    // A thread that ended after RequestStop is still joinable, so Run does nothing until Stop has
    // joined it.
    if (thread.joinable()) return;
    // Cleared before the thread starts; otherwise a restart after Stop would end at Entry's first
    // check.
    stopRequested = false;
    thread = std::thread([this] { Entry(); });
}

void DBThread::Stop()
{
    // The flag must be set before the join, since Entry loops until it sees it.
    stopRequested = true;
    if (thread.joinable()) thread.join();
}

void DBThread::Entry()
{
    // Taken before the start pause, so the first cycle is due one period after the start, pause
    // included.
    std::uint32_t lastCycle = clock.Tick();
    clock.SleepMs(kStartPauseMs);
    if (ShouldStop()) return;
    // Five minutes give 300000 ms; zero or a negative period gives 0, so a cycle runs on each pass
    // where the tick has moved.
    const std::uint64_t periodMs = static_cast<std::uint64_t>(config.periodMinutes > 0 ? config.periodMinutes : 0) * 60000u;
    for (;;) {
        const std::uint32_t now = clock.Tick();
        if (TickElapsed(lastCycle, now) > periodMs && config.server.length() >= 2) {
            // Set before the cycle runs, so periods count from start to start and a slow cycle
            // does not push the next one back.
            lastCycle = now;
            RunCycle();
        }
        clock.SleepMs(kPauseMs);
        if (ShouldStop()) return;
    }
}

void DBThread::RunCycle()
{
    Hook("cycle", static_cast<int>(++cycles));
    // A three-character server name passes Entry's check but skips the mirror and the upload; the
    // pending read and the purges still run.
    if (config.server.length() >= 4) {
        ReadLocalPlateList();
        writer.Connect(connectionString, config.database);
        // The mirror can delete local rows, so it runs only when the server's list was read to its
        // end.
        serverListComplete = writer.connected && writer.ReadPlateList();
        writer.Disconnect();
        if (serverListComplete) MirrorPlateList();
    }
    ReadPendingTransits();
    if (config.server.length() >= 4) UploadTransits();
    PurgeLocalTransits();
    PurgeServerTransits();
    PurgeServerImages();
}

bool DBThread::OpenLocal(CppSQLite3DB& db) const
{
    // The journal belongs to the integrators: a missing file stays missing.
    if (!FileExists(localPath)) return false;
    try {
        db.setBusyTimeout(kLocalBusyMs);
        db.open(localPath, false);
        return true;
    } catch (const CppSQLite3Exception& e) {
        fprintf(stderr, "LocalUplink: local db not opened: %s\n", e.errorMessage());
        return false;
    }
}

std::vector<PendingTransit> DBThread::Pending() const
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    return pending;
}

std::vector<PlateEntry> DBThread::LocalPlates() const
{
    std::lock_guard<std::mutex> lock(plateMutex);
    return localPlates;
}

void DBThread::ReadPendingTransits()
{
    {
        // Emptied before the file is looked for, so a missing or unopened journal leaves no rows
        // of the last cycle to upload again.
        std::lock_guard<std::mutex> lock(pendingMutex);
        pending.clear();
    }
    if (!FileExists(localPath)) {
        printf("local db not found\n");
        fflush(stdout);
        return;
    }
    CppSQLite3DB db;
    if (!OpenLocal(db)) return;
    try {
        // Marked rows drop out of this selection, which is how a backlog advances: 12000 pending
        // rows are read as 10000, then 2000.
        CppSQLite3Query q = db.execQuery(
            "SELECT ID, PLATE, IMGFILE, STAMP, PLACEID, LANEID, LANENAME, ALARM, DIRECTION, SYNCRO, IDCOUNTRY, "
            "ISOCOUNTRY FROM TRANSITS WHERE SYNCRO=0 LIMIT " + std::to_string(kMaxPerCycle));
        for (; !q.eof(); q.nextRow()) {
            PendingTransit t;
            t.localId = q.getIntField(0);
            t.plate = wxString::FromUTF8(q.getStringField(1));
            wxString image = wxString::FromUTF8(q.getStringField(2));
            // Only the copy changes: "a*b.jpg" is uploaded as "a_b.jpg" while the journal keeps
            // its text.
            image.Replace("*", "_");
            t.imageFile = image;
            ParseLocalStamp(q.getStringField(3), t.transitTime);
            t.siteId = q.getIntField(4);
            t.laneName = wxString::FromUTF8(q.getStringField(6));
            t.alarm = q.getIntField(7);
            t.synchronised = q.getIntField(9);
            // One missing half discards both, so an id never travels without its code.
            if (q.fieldIsNull(10) || q.fieldIsNull(11)) {
                printf("No country\n");
                t.countryId = 0;
                t.isoCountry = "unknown";
            } else {
                t.countryId = q.getIntField(10);
                t.isoCountry = wxString::FromUTF8(q.getStringField(11));
            }
            std::lock_guard<std::mutex> lock(pendingMutex);
            pending.push_back(t);
        }
    } catch (const CppSQLite3Exception& e) {
        // The rows read before the error stay.
        fprintf(stderr, "LocalUplink: local transits not read: %s\n", e.errorMessage());
    }
    fflush(stdout);
}

void DBThread::UploadTransits()
{
    std::vector<int> uploaded;
    writer.Connect(connectionString, config.database);
    if (writer.connected) {
        size_t count;
        {
            std::lock_guard<std::mutex> lock(pendingMutex);
            count = pending.size();
        }
        // The count is taken once, so the index holds only while nothing refills the list; within
        // a cycle the read is over by now. The connection is tested again on each round, so losing
        // it ends the batch.
        for (size_t i = 0; i < count && writer.connected; ++i) {
            // A stop ends the batch after the insert in hand; what is inserted is still marked.
            if (ShouldStop()) break;
            // Copied out so that the mutex is not held during the server insert.
            PendingTransit t;
            {
                std::lock_guard<std::mutex> lock(pendingMutex);
                t = pending[i];
            }
            if (t.synchronised != 0) continue;
            if (writer.UploadTransit(t)) {
                uploaded.push_back(t.localId);
                Hook("uploaded", static_cast<int>(uploaded.size()));
            }
        }
    }
    writer.Disconnect();
    if (!uploaded.empty()) fprintf(stderr, "LocalUplink: added %d transit to local sql db\n", static_cast<int>(uploaded.size()));
    // Reached after a stop or a lost connection too, so the inserts already made are still marked.
    MarkUploaded(uploaded);
}

void DBThread::MarkUploaded(const std::vector<int>& localIds)
{
    if (localIds.empty()) return;
    Hook("marking", static_cast<int>(localIds.size()));
    // The journal belongs to the integrators: a missing file stays missing.
    if (!FileExists(localPath)) return;
    // One transaction for the batch: a busy file costs one wait, not one per row; marks
    // that fail stay SYNCRO 0, and the next cycle finds those transits already uploaded.
    try {
        LocalTransitStore(config.programFolder, kLocalBusyMs)
            .MarkSent(std::vector<std::int64_t>(localIds.begin(), localIds.end()));
    } catch (const CppSQLite3Exception& e) {
        fprintf(stderr, "LocalUplink: %d transits not marked: %s\n", static_cast<int>(localIds.size()),
                e.errorMessage());
    }
}

} // namespace localuplink
