/*
 * Transits pass through deques guarded by one mutex: the journal thread moves them from the queue
 * to SQLite and on to the in-hand deque, and the server thread takes them from there to SQL
 * Server. A transit that got a journal row has it marked afterwards; one without a row goes to the
 * held deque, which the journal thread retries at the start of its next cycle. Image rows have
 * their own deque and mutex and are handled by the server thread after its transits. Database work
 * runs outside both mutexes, so callers adding rows wait for short copies at most.
 */
#include "DBThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ConnectionString.h"
#include "Utf8Text.h"
#include "platform/CppSQLite3.h"
#include "platform/Paths.h"

namespace {

// Limits the transits of a cycle unless the queue is drained, and the image rows when failed ones
// are not kept. With the pause below, four transits cost 4 x 50 ms plus 50 ms at the cycle's
// start, so at most about 16 transits a second reach the server without draining.
constexpr int kPerCycle = 4;
constexpr unsigned kPauseMs = 50;
// Compared with the time since the journal write: a transit tried after 5 s or less is inserted
// without first being looked up on the server.
constexpr std::chrono::seconds kRecheckAfter{5};

} // namespace

DBThread::DBThread(const TransitStoreSettings& s, const std::string& localFolder, Clock& c)
    : settings(s), clock(c), local(localFolder)
{
    // Built once from the settings copied into this object, so changing the caller's settings
    // later affects neither the connection nor the switches passed on below.
    const std::string cs = SqlServerConnectionString(ToUtf8(settings.server), ToUtf8(settings.database),
                                                     ToUtf8(settings.user), ToUtf8(settings.password));
    connectionString = wxString::FromUTF8(cs.data(), cs.size());
    local.SetDottedStamp(settings.switches.dottedStamp);
    local.SetCountryColumns(settings.switches.localCountry);
    local.SetColonStopOnly(settings.switches.colonStopOnly);
    writer.unreadMatchesAny = settings.switches.unreadMatchesAny;
}

// A std::thread destroyed while still joinable ends the process, so the threads are joined here
// even when nobody called Stop.
DBThread::~DBThread() { Stop(); }

void DBThread::Run()
{
    // A second Run while the store is running does nothing.
    if (thread.joinable()) return;
    // Cleared before the threads start; after an earlier Stop their loops would otherwise end at
    // once.
    stopRequested = false;
    journalThread = std::thread([this] { JournalEntry(); });
    thread = std::thread([this] { Entry(); });
}

void DBThread::Stop()
{
    // Set before the joins, since both loops and the server steps end only by reading this flag.
    stopRequested = true;
    // Leaves at once when Run was not called or a former Stop has already joined the threads,
    // which makes the destructor's call after an explicit Stop harmless.
    if (!thread.joinable()) return;
    thread.join();
    journalThread.join();
    // Runs after both joins because it uses the writer and the journal fault text, which belong to
    // the two threads and have no lock.
    JournalRest();
}

int DBThread::AddTransit(TransitRecord transit)
{
    // Printed before the move below, which takes the plate out of the parameter.
    if (settings.switches.printSteps) fprintf(stderr, "Add transit %s to the db queue\n", ToUtf8(transit.plate).c_str());
    std::lock_guard<std::mutex> lock(transitMutex);
    QueuedTransit item;
    item.transit = std::move(transit);
    transits.push_back(std::move(item));
    return 0;
}

int DBThread::AddImage(TransitImageRow row)
{
    std::lock_guard<std::mutex> lock(imageMutex);
    images.push_back(std::move(row));
    return 1;
}

size_t DBThread::QueuedTransits() const
{
    std::lock_guard<std::mutex> lock(transitMutex);
    // inHandTaking covers the batch that TakeQueued has removed from the queue but not yet put in
    // hand, while its journal write runs.
    return transits.size() + inHandTaking + inHand.size() + held.size();
}

size_t DBThread::QueuedImages() const
{
    std::lock_guard<std::mutex> lock(imageMutex);
    return images.size();
}

void DBThread::Entry()
{
    writer.connected = 0;
    if (settings.switches.printStatements)
        fprintf(stderr, "DBCONNATION STRING %s\n", ConnectionStringWithoutPassword(ToUtf8(connectionString)).c_str());
    while (!ShouldStop()) {
        clock.SleepMs(kPauseMs);
        ServerStep();
        ImageStep();
    }
}

void DBThread::JournalEntry()
{
    // The result is not needed: the insert checks for the tables again, so a failure here is
    // simply met once more at the first transit.
    local.EnsureFile();
    while (!ShouldStop()) {
        clock.SleepMs(kPauseMs);
        JournalStep();
    }
}

// Does the work of both threads on the caller's thread, journal first, so a transit queued before
// the call can be journalled and tried on the server within it. It must not run beside the started
// threads, since the steps use members that belong to one thread each.
void DBThread::RunCycle()
{
    clock.SleepMs(kPauseMs);
    JournalStep();
    ServerStep();
    ImageStep();
}

void DBThread::JournalStep()
{
    // Held transits go first because they are older. If the journal refuses them, TakeQueued makes
    // no second try in this cycle and passes new transits on without a row.
    journalRefused = !JournalHeld();
    TakeQueued();
}

void DBThread::ServerStep()
{
    const bool drain = settings.switches.drainQueueEachCycle;
    // The stop flag is read between transits, so a long drain ends after the transit in hand.
    for (int handled = 0; (drain || handled < kPerCycle) && !ShouldStop(); ++handled) {
        QueuedTransit item;
        {
            std::lock_guard<std::mutex> lock(transitMutex);
            if (inHand.empty()) break;
            item = inHand.front();   // stays in hand while the server is tried
        }
        // A transit that waited for a slow server may meanwhile have been copied by the
        // local uplink from its journal row: then it is only marked.
        const bool waited =
            item.localId != 0 && std::chrono::steady_clock::now() - item.journalledAt > kRecheckAfter;
        try {
            item.syncro = WriteToServer(item.transit, waited);
        } catch (const ODBCException&) {
            // The wrapper logged where; the journal row stays unsynchronised.
            fprintf(stderr, "Transit %s: database driver fault\n", ToUtf8(item.transit.plate).c_str());
            // The exception left WriteToServer before its own Disconnect, so the connection is
            // closed here and the next transit starts with a fresh one.
            writer.Disconnect();
            item.syncro = 0;
        }
        // Set after a failure too: it means the try is over, and syncro carries the result.
        // WriteRows relies on both when it writes a held transit later.
        item.serverDone = true;
        if (item.localId != 0 && item.syncro == 1) MarkSent(item.localId);
        {
            std::lock_guard<std::mutex> lock(transitMutex);
            inHand.pop_front();
        }
        // Held even when the server took it, so that the journal still gets its row later, then
        // with SYNCRO 1 and no need for the uplink to copy it.
        if (item.localId == 0) Hold(item);
        clock.SleepMs(kPauseMs);
    }
}

void DBThread::ImageStep()
{
    if (settings.switches.keepFailedImageRows) {
        ImagePass();
        return;
    }
    // Each row is copied under the lock and written without it, so AddImage does not wait for the
    // database. The row leaves the queue whatever the outcome, which is why WriteImage returns
    // nothing.
    for (int handled = 0; handled < kPerCycle && !ShouldStop(); ++handled) {
        TransitImageRow row;
        {
            std::lock_guard<std::mutex> lock(imageMutex);
            if (images.empty()) break;
            row = images.front();
        }
        try {
            WriteImage(row);
        } catch (const ODBCException&) {
            writer.Disconnect();
        }
        std::lock_guard<std::mutex> lock(imageMutex);
        images.pop_front();   // written or not
    }
}

// Returns 1 when the server holds the transit, by this insert or by the recheck, and 0 otherwise.
// The connection opened here lasts for one transit: the returns after Connect disconnect first,
// and for an ODBCException the callers do it.
int DBThread::WriteToServer(const TransitRecord& t, bool recheck)
{
    const bool steps = settings.switches.printSteps;
    if (steps) fprintf(stderr, "Add transit %s to SQL database\n", ToUtf8(t.plate).c_str());
    if (!UseServer()) {
        if (steps) fprintf(stderr, "Database not defined\n");
        return 0;
    }
    if (!writer.Connect(connectionString, settings.database)) {
        fprintf(stderr, "Dorvintegrator: warning, SQL DB not reachable\n");
        writer.Disconnect();
        return 0;
    }
    imageBackoffMs = 0;   // the server answers again: the image rows need not wait
    if (recheck && writer.FindTransit(t.placeId, t.laneName, t.plate, t.transitTime) == 1) {
        writer.Disconnect();
        return 1;
    }
    if (settings.learningMinutes > 0) writer.LearnWhitelist(t.plate, settings.learningMinutes);
    // 1 stands for a valid plate, so with the whitelist check off no whitelist alarm can arise.
    int w = 1;
    if (settings.checkWhitelist) w = writer.CheckWhitelist(t.plate, settings.whitelistTolerance);
    bool b = false;
    // The connection is tested again here, before the alarm and before the insert, because an
    // earlier statement may have ended it.
    if (writer.IsConnected() && settings.checkBlacklist) b = writer.CheckBlacklist(t.plate, settings.blacklistTolerance);
    int alarm = 0;
    if (settings.checkWhitelist) {
        if (w == 0) alarm = settings.notWhitelistedCode;
        else if (w == 2) alarm = settings.expiredCode;
    }
    // Comes last so that the blacklist wins: an expired plate (w = 2) that is also blacklisted
    // gets blacklistedCode, not expiredCode.
    if (settings.checkBlacklist && b) alarm = settings.blacklistedCode;
    // Without a connection the alarm is skipped and so is the transit, which is printed below.
    if (alarm > 0 && writer.IsConnected()) {
        // A hook set in the switches replaces the standard alarm insert; insertTransit below works
        // the same way, and its result decides syncro.
        if (settings.switches.insertAlarm)
            settings.switches.insertAlarm(writer, t, alarm);
        else
            writer.InsertAlarm(t.placeId, t.plate, alarm, t.imageFile, t.laneName, t.laneId);
    }
    if (steps)
        fprintf(stderr, "DORVINTEGRATOR: add %s to database - Image:%s - Alarm: %d - CONNECTED:%d\n",
                ToUtf8(t.plate).c_str(), ToUtf8(t.imageFile).c_str(), alarm, writer.IsConnected() ? 1 : 0);
    int syncro = 0;
    if (writer.IsConnected()) {
        bool ok = false;
        if (settings.switches.insertTransit) {
            ok = settings.switches.insertTransit(writer, t, alarm);
        } else {
            if (settings.switches.printStatements) {
                printf("QUERY:%s\n", TransitWriter::InsertTransitStatement());
                fflush(stdout);
            }
            ok = writer.InsertTransit(t, alarm);
        }
        if (ok) syncro = 1;
    } else {
        fprintf(stderr, steps ? "Cannot add transit, db error\n" : "Cannot add transit, db not connected\n");
    }
    writer.Disconnect();
    return syncro;
}

void DBThread::ImagePass()
{
    // Written from a copy, so that adding rows never waits for the database; only this
    // thread removes rows, from the front.
    std::deque<TransitImageRow> pending;
    {
        std::lock_guard<std::mutex> lock(imageMutex);
        pending = images;
    }
    if (pending.empty()) return;
    // With no server configured the rows have nowhere to go. Only as many as were copied are
    // erased, so rows added since then stay for the next pass.
    if (!UseServer()) {
        std::lock_guard<std::mutex> lock(imageMutex);
        images.erase(images.begin(), images.begin() + static_cast<std::ptrdiff_t>(pending.size()));
        return;
    }
    // A server that is down is tried again after a pause that doubles up to 10 s, not every
    // cycle (each try beeps).
    if (imageBackoffMs > 0 && TickElapsed(imageFailedTick, clock.Tick()) < imageBackoffMs) return;
    try {
        if (!writer.Connect(connectionString, settings.database)) {
            fprintf(stderr, "Image rows kept: SQL DB not reachable\n");
            imageFailedTick = clock.Tick();
            // Successive failures give pauses of 1000, 2000, 4000, 8000 and then 10000 ms. A
            // successful connection here or in WriteToServer sets it back to 0.
            imageBackoffMs = imageBackoffMs == 0 ? 1000 : std::min(2 * imageBackoffMs, 10000u);
        } else {
            imageBackoffMs = 0;
        }
        for (const TransitImageRow& row : pending) {
            if (!writer.IsConnected() || ShouldStop()) break;
            // A row is removed only after its insert succeeded, and a failing one ends the pass,
            // so the rows keep their order and those behind it wait.
            if (!writer.InsertImage(row)) break;   // stays first for the next cycle
            std::lock_guard<std::mutex> lock(imageMutex);
            images.pop_front();
        }
    } catch (const ODBCException&) {
        fprintf(stderr, "Image rows kept: database driver fault\n");
    }
    writer.Disconnect();
}

void DBThread::WriteImage(const TransitImageRow& row)
{
    if (!UseServer()) return;
    const bool steps = settings.switches.printSteps;
    if (writer.Connect(connectionString, settings.database)) {
        if (steps)
            fprintf(stderr, "Add image %s %s %s\n", ToUtf8(row.plate).c_str(), ToUtf8(row.imagePath).c_str(),
                    row.readTime.IsValid() ? ToUtf8(row.readTime.Format("%d-%m%Y %H:%M:%S")).c_str() : "");
        writer.InsertImage(row);
        if (!writer.IsConnected()) fprintf(stderr, "Warning, cannot write to db\n");
    } else {
        fprintf(stderr, steps ? "Dorvintegrator: warning, SQL DB not reachable\n"
                              : "Dorvintegrator: warning-2, SQL DB not reachable\n");
    }
    writer.Disconnect();
}

int DBThread::CheckLocalPlateList(const TransitRecord& transit, int list, int tolerance) const
{
    return local.CheckPlateList(transit.plate, list, tolerance);
}

// Follows the same precedence as WriteToServer but asks the local plate list, so the ALARM of a
// journal row may differ from the one sent to the server. With localPlateLists off it is 0.
int DBThread::LocalAlarm(const TransitRecord& t) const
{
    int alarm = 0;
    if (!settings.switches.localPlateLists) return 0;
    if (settings.checkWhitelist) {
        const int r = CheckLocalPlateList(t, 0, settings.whitelistTolerance);
        if (r == 0) alarm = settings.notWhitelistedCode;
        else if (r == 2) alarm = settings.expiredCode;
    }
    if (settings.checkBlacklist && CheckLocalPlateList(t, 1, settings.blacklistTolerance) != 0)
        alarm = settings.blacklistedCode;
    return alarm;
}

bool DBThread::StoreLocal(const TransitRecord& transit, int syncro)
{
    QueuedTransit item;
    item.transit = transit;
    // Without this WriteRows would take the server try as still to come and write SYNCRO 0 in
    // place of the given value.
    item.serverDone = true;
    item.syncro = syncro;
    return !WriteRows({item}).empty();
}

// Takes the alarm code from the caller instead of working it out, and prints a failure each time,
// where WriteRows reports a cause once.
bool DBThread::InsertLocalTransit(const TransitRecord& transit, int alarmCode, int syncro)
{
    if (settings.switches.printStatements && FileExists(local.Path())) fprintf(stderr, "SQLLITE INSERT A TRANSITO\n");
    try {
        local.Insert({LocalTransitRow{transit, settings.laneId, alarmCode, syncro}});
        return true;
    } catch (const CppSQLite3Exception& e) {
        if (e.isBusy() && !settings.switches.lockMessage) {
            // Nothing printed; the row is kept for a retry all the same.
        } else if (e.isBusy())
            printf("ERROR -- The database file is locked. LOCAL QUERY: %s\n", LocalTransitStore::InsertStatement());
        else
            fprintf(stderr, "Local transit not written (%s): %s\n", local.Path().c_str(), e.errorMessage());
        fflush(stdout);
        return false;
    }
}

void DBThread::TakeQueued()
{
    std::deque<QueuedTransit> batch;
    {
        std::lock_guard<std::mutex> lock(transitMutex);
        if (transits.empty()) return;
        // The swap empties the queue in one short step, so AddTransit can go on while the batch is
        // written to disk.
        batch.swap(transits);
        // Counted in hand from here: QueuedTransits never misses them.
        inHandTaking = batch.size();
    }
    // While the journal refuses rows the next transits go to the server without a try of
    // their own: a journal that waits or fails costs one try a cycle, not one per transit.
    if (!journalRefused) {
        const std::vector<std::int64_t> ids = WriteRows(batch);
        // The batch is not empty, so no IDs means refused. Its transits keep localId 0, still go
        // to the server, and are held after that try.
        journalRefused = ids.empty();
        const auto now = std::chrono::steady_clock::now();
        // Insert returns the IDs in the order of the rows, so index i belongs to the same transit
        // in both.
        for (size_t i = 0; i < ids.size(); ++i) {
            batch[i].localId = ids[i];
            batch[i].journalledAt = now;
        }
    }
    std::vector<QueuedTransit> leftToUplink;
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(transitMutex);
        inHand.insert(inHand.end(), batch.begin(), batch.end());
        inHandTaking = 0;
        // A server that hangs must not make memory grow without end: past the bound the
        // oldest journalled transits are left to the local uplink, which copies SYNCRO 0 rows.
        while (inHand.size() > kMaxInHand && inHand.front().localId != 0) {
            leftToUplink.push_back(std::move(inHand.front()));
            inHand.pop_front();
        }
        waiting = inHand.size();
    }
    if (!leftToUplink.empty() && !leftToUplinkSaid) {
        leftToUplinkSaid = true;
        fprintf(stderr, "SQL Server too slow: journalled transits left to the local uplink from %s on\n",
                ToUtf8(leftToUplink.front().transit.plate).c_str());
    }
    // Reset only below 1000 waiting, so a count that hovers around 2000 does not repeat the
    // message.
    if (waiting < kMaxInHand / 2) leftToUplinkSaid = false;
}

void DBThread::MarkSent(std::int64_t localId)
{
    try {
        local.MarkSent({localId});
    } catch (const CppSQLite3Exception& e) {
        // The local uplink finds the transit on the server and only marks it.
        fprintf(stderr, "Transit journal row %lld not marked sent: %s\n", static_cast<long long>(localId),
                e.errorMessage());
    }
}

void DBThread::Hold(const QueuedTransit& item)
{
    QueuedTransit dropped;
    bool overflow = false;
    {
        std::lock_guard<std::mutex> lock(transitMutex);
        held.push_back(item);
        if (held.size() > kMaxHeld) {
            dropped = std::move(held.front());
            held.pop_front();
            overflow = true;
        }
    }
    // Printed after the lock is released, so slow error output does not block AddTransit. The
    // 10001st held transit pushes out the oldest.
    if (overflow) ReportUnkept(dropped, "too many transits held for the journal");
}

// True when nothing was held or all of it was written. The rows go in one transaction, so a
// refusal leaves them all held for the next cycle.
bool DBThread::JournalHeld()
{
    std::deque<QueuedTransit> pending;
    {
        std::lock_guard<std::mutex> lock(transitMutex);
        pending = held;   // only this thread changes held
    }
    if (pending.empty()) return true;
    if (WriteRows(pending).empty()) return false;
    {
        std::lock_guard<std::mutex> lock(transitMutex);
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(pending.size()));
    }
    fprintf(stderr, "Local journal %s written again: %zu held transits\n", local.Path().c_str(), pending.size());
    return true;
}

// Needs at least one item: the fault report reads the first, and an empty result is how callers
// recognise a refusal. Alarm codes are worked out before the insert, so the plate list is not
// queried inside its transaction.
std::vector<std::int64_t> DBThread::WriteRows(const std::deque<QueuedTransit>& items)
{
    std::vector<LocalTransitRow> rows;
    rows.reserve(items.size());
    for (const QueuedTransit& q : items)
        rows.push_back(LocalTransitRow{q.transit, settings.laneId, LocalAlarm(q.transit), q.serverDone ? q.syncro : 0});
    if (settings.switches.printStatements && FileExists(local.Path()))
        for (size_t i = 0; i < items.size(); ++i) fprintf(stderr, "SQLLITE INSERT A TRANSITO\n");
    try {
        std::vector<std::int64_t> ids = local.Insert(rows);
        // Forgetting the cause after a success lets the same fault be reported again if it comes
        // back.
        journalFault.clear();
        return ids;
    } catch (const CppSQLite3Exception& e) {
        ReportJournalFault(e.errorMessage(), e.isBusy(), &items.front());
        return {};
    }
}

void DBThread::ReportJournalFault(const std::string& cause, bool busy, const QueuedTransit* first)
{
    // Once per cause: a journal that stays full or read-only is one message, not one a transit.
    const std::string key = (busy ? "busy: " : "") + cause;
    if (key == journalFault) return;
    journalFault = key;
    if (busy && !settings.switches.lockMessage) {
        // Nothing printed; the rows are held for a retry all the same.
    } else if (busy) {
        printf("ERROR -- The database file is locked. LOCAL QUERY: %s\n", LocalTransitStore::InsertStatement());
        fflush(stdout);
    } else {
        fprintf(stderr, "Local transit not written (%s): %s\n", local.Path().c_str(), cause.c_str());
    }
    if (first)
        fprintf(stderr, "Transit %s kept for a local retry (with the transits after it until the journal takes rows)\n",
                ToUtf8(first->transit.plate).c_str());
}

void DBThread::ReportUnkept(const QueuedTransit& item, const char* why)
{
    const TransitRecord& t = item.transit;
    // An invalid time would be formatted as an empty string, so a question mark is shown instead.
    const std::string when = t.transitTime.IsValid() ? FormatLocalStamp(t.transitTime) : std::string("?");
    if (item.serverDone && item.syncro == 1)
        fprintf(stderr, "Transit %s of %s at %s not journalled, on the server only: %s\n", ToUtf8(t.plate).c_str(),
                when.c_str(), ToUtf8(t.laneName).c_str(), why);
    else
        fprintf(stderr, "Transit %s of %s at %s LOST, neither journalled nor on the server: %s\n",
                ToUtf8(t.plate).c_str(), when.c_str(), ToUtf8(t.laneName).c_str(), why);
}

// Collects what has no journal row yet, oldest stage first: held, then in hand, then queued. Held
// transits keep their server result, the others are written with SYNCRO 0.
void DBThread::JournalRest()
{
    // In hand and journalled: on disk already, SYNCRO 0 for the local uplink.
    std::deque<QueuedTransit> rest;
    {
        std::lock_guard<std::mutex> lock(transitMutex);
        rest.swap(held);
        for (QueuedTransit& q : inHand)
            if (q.localId == 0) rest.push_back(std::move(q));
        inHand.clear();
        rest.insert(rest.end(), transits.begin(), transits.end());
        transits.clear();
    }
    {
        // Image rows have no place in the journal, so those still waiting end here.
        std::lock_guard<std::mutex> lock(imageMutex);
        images.clear();
    }
    if (rest.empty() || !WriteRows(rest).empty()) return;
    // The journal takes nothing: what never tried the server tries it now, while it answers.
    bool serverAnswers = UseServer();
    for (QueuedTransit& q : rest) {
        // One failure ends the tries: if the second of three transits fails, the third is not
        // sent, so a dead server costs a single wait at shutdown.
        if (q.serverDone || !serverAnswers) continue;
        try {
            q.syncro = WriteToServer(q.transit, false);
        } catch (const ODBCException&) {
            writer.Disconnect();
            q.syncro = 0;
        }
        q.serverDone = true;
        serverAnswers = q.syncro == 1;
    }
    const std::string why = "stopped while the journal refuses rows (" + journalFault + ")";
    size_t serverOnly = 0;
    // Transits the server has are only counted in one line; the others are named one by one,
    // because that message is the last trace of them.
    for (const QueuedTransit& q : rest) {
        if (q.serverDone && q.syncro == 1)
            ++serverOnly;
        else
            ReportUnkept(q, why.c_str());
    }
    if (serverOnly) fprintf(stderr, "%zu transits on the server only, not journalled: %s\n", serverOnly, why.c_str());
}
