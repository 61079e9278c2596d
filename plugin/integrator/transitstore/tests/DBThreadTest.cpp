/*
 * Checks the transit store by queueing records, running it and reading back what reached the local
 * SQLite file and, for the DBThreadServer tests, the test database. Most tests call RunCycle
 * themselves with a ManualClock, so each cycle is a separate step; the ones that use Run and Stop
 * exercise the real thread. Captured stdout and stderr are compared too, because the printed lines
 * are part of the behaviour under test. Server tests work on plates made by the fixture, which
 * deletes their rows afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "DBThread.h"
#include "StoreForms.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"

namespace {

// The lane id 2 differs from the 3 that Local and Server give the store, so a check on a row shows
// which of the two was written.
TransitRecord Transit(const std::string& plate)
{
    TransitRecord t;
    t.plate = wxString::FromUTF8(plate);
    t.laneName = "GATE 1";
    t.placeId = 9;
    t.imageFile = "/img/" + t.plate + ".jpg";
    t.laneId = 2;
    t.direction = 0;
    t.transitTime = wxDateTime::Now();
    t.isoCountry = "Unknown";
    return t;
}

// The position goes into the path with two digits: plate T0 at position 1 gives "/img/T0-01.jpg".
TransitImageRow Image(const std::string& plate, int position)
{
    TransitImageRow r;
    r.plate = wxString::FromUTF8(plate);
    r.imagePath = wxString::Format("/img/%s-%02d.jpg", r.plate, position);
    r.readTime = r.imageTime = wxDateTime::Now();
    r.siteId = 9;
    r.position = position;
    return r;
}

// The default name has four characters, and a server is used only when its name is longer than
// that, so these settings keep a test on the local file alone.
TransitStoreSettings Local(const char* server = "abcd")
{
    TransitStoreSettings s;
    s.server = server;
    s.laneId = 3;
    return s;
}

// Ten transits: all journalled at once, in order, then handled four per cycle; without a
// server (4 characters) no attempt, no message, SYNCRO 0; image rows are dropped unwritten.
TEST(DBThread, TenTransitsInOrderFourPerCycle)
{
    StoreFolder dir;
    ManualClock clock;
    DBThread store(Local("abcd"), dir.path(), clock);
    for (int i = 0; i < 10; ++i) store.AddTransit(Transit("T" + std::to_string(i)));
    for (int i = 0; i < 6; ++i) store.AddImage(Image("T0", i));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Transits handled after each cycle: four, eight, then the last two. The fourth cycle finds an
    // empty queue and must change nothing.
    const size_t expected[] = {4, 8, 10, 10};
    // Images also go four per cycle: six queued leave two, then none.
    const size_t images[] = {2, 0, 0, 0};
    for (int cycle = 0; cycle < 4; ++cycle) {
        store.RunCycle();
        EXPECT_EQ(store.QueuedTransits(), 10 - expected[cycle]);
        EXPECT_EQ(store.QueuedImages(), images[cycle]);
        // All ten rows exist after the first cycle although six transits are still queued, so a
        // row is written ahead of its transit's turn.
        EXPECT_EQ(LocalRows(dir.file()).size(), 10u) << "cycle " << cycle;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[i].plate, "T" + std::to_string(i));
        EXPECT_EQ(rows[i].syncro, 0);
        EXPECT_EQ(rows[i].laneId, 3);   // the store's lane id
        EXPECT_EQ(rows[i].laneName, "GATE 1");
    }
    // 50 ms at the start of a cycle and after each transit.
    EXPECT_EQ(clock.Tick(), 4u * 50 + 10u * 50);
}

// With both checks on, a blacklist hit outranks everything else: BLK1234 is missing from the white
// list, which alone would give 1, and WBL1234 is on both lists, yet both get 4. The codes are the
// defaults of the settings: 1 not in the white list, 2 expired, 4 blacklisted.
TEST(DBThread, LocalAlarmComesFromTheLocalLists)
{
    StoreFolder dir;
    ManualClock clock;
    TransitStoreSettings s = Local();
    s.checkWhitelist = s.checkBlacklist = true;
    // One differing character is accepted, so WOK123X still matches the entry WOK1234 and gets
    // alarm 0.
    s.whitelistTolerance = 1;
    DBThread store(s, dir.path(), clock);
    ASSERT_TRUE(store.InsertLocalTransit(Transit("SEED"), 0, 0));   // creates the file
    // The last argument picks the list: 0 for white, 1 for black.
    AddLocalListRow(dir.file(), "WOK1234", "2099-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "WEX1234", "2001-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "BLK1234", "2099-01-01 00:00:00", 1);
    AddLocalListRow(dir.file(), "WBL1234", "2099-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "WBL1234", "2099-01-01 00:00:00", 1);
    const struct {
        const char* plate;
        int alarm;
    } cases[] = {{"WOK1234", 0}, {"WOK123X", 0}, {"WEX1234", 2}, {"NOT1234", 1}, {"BLK1234", 4}, {"WBL1234", 4}};
    for (const auto& c : cases) store.AddTransit(Transit(c.plate));
    // Six transits at four per cycle need two cycles to leave the queue.
    store.RunCycle();
    store.RunCycle();
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 7u);
    // Row 0 is the seed, so case i is found in row i + 1.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rows[i + 1].alarm, cases[i].alarm) << cases[i].plate;
}

// Another connection holds the file past the busy time-out: the transit stays queued,
// printed, for a local retry; it is written once after the lock is released.
TEST(DBThread, LockedFileKeepsTheTransitForALocalRetry)
{
    StoreFolder dir;
    ManualClock clock;
    DBThread store(Local(), dir.path(), clock);
    // A short time-out makes each blocked insert give up soon; it must be set before the lock is
    // tried.
    store.SetLocalBusyTimeout(50);
    ASSERT_TRUE(store.InsertLocalTransit(Transit("SEED"), 0, 0));
    CppSQLite3DB holder;
    holder.open(dir.file(), false);
    // The open exclusive transaction keeps the store's own connection from writing until the
    // COMMIT below.
    holder.execDML("BEGIN EXCLUSIVE");
    store.AddTransit(Transit("LOCKED1"));
    store.AddTransit(Transit("LOCKED2"));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    store.RunCycle();
    // The second cycle shows that a transit survives repeated failures, not just the first one.
    store.RunCycle();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("ERROR -- The database file is locked. LOCAL QUERY: INSERT INTO TRANSITS"), std::string::npos)
        << out;
    EXPECT_NE(err.find("LOCKED1 kept for a local retry"), std::string::npos) << err;
    EXPECT_EQ(store.QueuedTransits(), 2u);
    holder.execDML("COMMIT");
    holder.close();
    // One cycle after the release writes both. Three rows, the seed included, prove that the
    // failed attempts left no duplicates behind.
    store.RunCycle();
    EXPECT_EQ(store.QueuedTransits(), 0u);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].plate, "LOCKED1");
    EXPECT_EQ(rows[2].plate, "LOCKED2");
}

// A stop finishes what is in hand and journals the rest at once, without a server attempt.
TEST(DBThread, StopJournalsEveryQueuedTransit)
{
    StoreFolder dir;
    DBThread store(Local("127.0.0.9"), dir.path());   // would be slow to fail: never tried at stop
    store.Run();
    // The thread is already running and may take some of these before Stop. The checks hold either
    // way, since a failed server attempt also leaves SYNCRO 0.
    for (int i = 0; i < 20; ++i) store.AddTransit(Transit("S" + std::to_string(i)));
    store.AddImage(Image("S0", 1));
    ::testing::internal::CaptureStderr();
    store.Stop();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.QueuedTransits(), 0u);
    EXPECT_EQ(store.QueuedImages(), 0u);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(rows[i].plate, "S" + std::to_string(i));
        EXPECT_EQ(rows[i].syncro, 0);
    }
}

// Without a server, what the journal refuses is held in order and written once it takes
// rows again; at a stop while it still refuses them, each transit is named as lost.
TEST(DBThread, HeldTransitsAreWrittenInOrderOrNamedAtStop)
{
    StoreFolder dir;
    ManualClock clock;
    {
        DBThread store(Local(), dir.path(), clock);
        // A folder under the database's name makes every attempt to open the file fail until it is
        // removed.
        std::filesystem::create_directory(dir.file());
        store.AddTransit(Transit("HELD1"));
        store.AddTransit(Transit("HELD2"));
        ::testing::internal::CaptureStderr();
        store.RunCycle();
        store.RunCycle();
        std::filesystem::remove(dir.file());
        // Queued only after the fault is gone, so it could be written straight away; it must still
        // come after the two held ones.
        store.AddTransit(Transit("HELD3"));
        store.RunCycle();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Two transits failed over two cycles, but the refusal is reported once and not per
        // attempt.
        EXPECT_EQ(CountOf(err, "Local transit not written"), 1u) << err;
        EXPECT_NE(err.find("written again: 2 held transits"), std::string::npos) << err;
        EXPECT_EQ(store.QueuedTransits(), 0u);
        const std::vector<LocalRow> rows = LocalRows(dir.file());
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i].plate, "HELD" + std::to_string(i + 1));
    }
    // The first store has been destroyed with its scope, so its file can be replaced by a folder
    // again. This time the fault stays until the stop.
    std::filesystem::remove(dir.file());
    std::filesystem::create_directory(dir.file());
    DBThread store(Local(), dir.path());
    ::testing::internal::CaptureStderr();
    store.Run();
    for (const char* plate : {"GONE1", "GONE2", "GONE3"}) store.AddTransit(Transit(plate));
    // Stop is the last chance to write the rows, so whatever the journal still refuses has to be
    // named here.
    store.Stop();
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* plate : {"GONE1", "GONE2", "GONE3"})
        EXPECT_NE(err.find(std::string("Transit ") + plate + " of "), std::string::npos) << plate << "\n" << err;
    EXPECT_EQ(CountOf(err, "LOST, neither journalled nor on the server"), 3u) << err;
}

// A value with special characters is put in braces and a closing brace inside it is doubled, so
// "p;w}" becomes "{p;w}}}". Without that the semicolon would end the password early. The space in
// the database name and the backslash in the server name need no braces.
TEST(DBThread, ConnectionStringQuotesValues)
{
    TransitStoreSettings s = Local("dbhost\\SQL");
    s.database = "Dorv SQL";
    s.user = "sa";
    s.password = "p;w}";
    StoreFolder dir;
    DBThread store(s, dir.path());
    EXPECT_EQ(store.ConnectionString(),
              "Driver={SQL Server};Server=dbhost\\SQL;Trusted_Connection=no;Database=Dorv SQL;Uid=sa;Pwd={p;w}}};");
}

// ---------------------------------------------------------------- with the test database

class DBThreadServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        // The fixture's own connection seeds, counts and deletes rows, so the checks do not depend
        // on the connection of the store under test.
        admin.AllocHandles();
        ASSERT_TRUE(admin.DriverConnect(TestConnectionString()));
        char pid[16];
        // The last six digits of the process id, zero-padded: 42 gives "000042" and 1234567 gives
        // "234567". They keep the plates of test runs going on at the same time apart.
        snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
        tag = pid;
    }
    // Runs after a failed assertion as well, so a broken test leaves no rows for later ones. It
    // goes by plate, so a row stored under a plate that did not come from Plate() would stay.
    void TearDown() override
    {
        for (const std::string& p : plates) {
            for (const char* sql : {"DELETE FROM Platelist WHERE Plate = ?", "DELETE FROM Transits WHERE PlateOCR = ?",
                                    "DELETE FROM Alarms WHERE Plate = ?", "DELETE FROM Images WHERE Plate = ?"})
                admin.Execute(sql, 60, {SqlParam::Text(p)});
        }
    }
    std::string Plate(const std::string& prefix)
    {
        // The plate is noted for deletion before any row exists, which covers a test that fails
        // halfway. It is returned by value because a later push_back may move the stored strings.
        plates.push_back(prefix + tag);
        return plates.back();
    }
    TransitStoreSettings Server(const std::string& server)
    {
        // List checks and learning keep their defaults, which are off; a test that needs them
        // turns them on.
        TransitStoreSettings s;
        s.server = wxString::FromUTF8(server);
        s.database = wxString::FromUTF8(TestEnv("DORV_TEST_DB_NAME"));
        s.user = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
        s.password = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
        s.laneId = 3;
        return s;
    }
    int Count(const std::string& sql, const std::string& plate)
    {
        ODBCQuery q(admin);
        q.AllocStatement();
        // Starting from -1 keeps a query that failed or gave no row apart from a true count of 0.
        int n = -1;
        if (q.Execute(sql, {SqlParam::Text(plate)}) && !q.IsEOF()) q.GetInt(0, &n);
        return n;
    }

    ODBCConnection admin;
    std::string tag;
    std::vector<std::string> plates;
};

// "127.1" (5 characters) is a server name in use, and it reaches the test database.
TEST_F(DBThreadServer, FiveCharacterServerIsUsed)
{
    StoreFolder dir;
    ManualClock clock;
    DBThread store(Server("127.1"), dir.path(), clock);
    const std::string plate = Plate("FV");
    store.AddTransit(Transit(plate));
    store.AddImage(Image(plate, 1));
    store.RunCycle();
    // The server row itself carries Syncro 0. It is the local row, checked below, whose SYNCRO 1
    // records that the server took the transit.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Alarm = 0 AND Syncro = 0", plate), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ?", plate), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ?", plate), 0);   // alarm 0: no row
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].syncro, 1);
}

// Both checks are on, and each plate is in one list only. The blacklisted plate is not in the
// white list either, but gets 4 and not 1; the expired one gets 2.
TEST_F(DBThreadServer, BothListsGiveTheBlacklistCode)
{
    StoreFolder dir;
    ManualClock clock;
    TransitStoreSettings s = Server(TestEnv("DORV_TEST_DB_SERVER"));
    s.checkWhitelist = s.checkBlacklist = true;
    DBThread store(s, dir.path(), clock);
    const std::string black = Plate("BK"), expired = Plate("EX");
    // The first period runs from yesterday to tomorrow and so includes now; the second ended a day
    // ago. The times are computed by the database, so its clock decides and not the test's.
    ASSERT_TRUE(admin.Execute("INSERT INTO Platelist (Plate, AuthorizationStart, AuthorizationStop, Blacklist) "
                              "VALUES (?, LOCALTIMESTAMP - interval '1 day', LOCALTIMESTAMP + interval '1 day', 1), "
                              "(?, LOCALTIMESTAMP - interval '9 day', LOCALTIMESTAMP - interval '1 day', 0)",
                              60, {SqlParam::Text(black), SqlParam::Text(expired)}));
    store.AddTransit(Transit(black));
    store.AddTransit(Transit(expired));
    store.RunCycle();
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Alarm = 4", black), 1);
    // IDLane 2 is the record's lane id. The server rows take it from the transit, while local rows
    // carry the store's own 3.
    EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ? AND Type = 4 AND IDLane = 2 AND IDPlace = 9 "
                    "AND Lane = 'GATE 1'",
                    black),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Alarm = 2", expired), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ? AND Type = 2", expired), 1);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].syncro, 1);
    EXPECT_EQ(rows[0].alarm, 1);   // the local list is empty: not in the white list
}

// The plate is in no list, so the check alone would give alarm 1. Alarm 0 together with a new
// white-list row shows that learning ran first; the other way round the first transit of a learned
// plate would raise an alarm.
TEST_F(DBThreadServer, LearningWhitelistsBeforeTheCheck)
{
    StoreFolder dir;
    ManualClock clock;
    TransitStoreSettings s = Server(TestEnv("DORV_TEST_DB_SERVER"));
    s.checkWhitelist = true;
    s.learningMinutes = 10;
    DBThread store(s, dir.path(), clock);
    const std::string plate = Plate("LN");
    store.AddTransit(Transit(plate));
    store.RunCycle();
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Alarm = 0", plate), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Platelist WHERE Plate = ? AND Blacklist = 0", plate), 1);
}

// The server cannot be reached: the transit is journalled with SYNCRO 0 after the warning,
// the image row dropped after its own.
TEST_F(DBThreadServer, UnreachableServerJournalsWithSyncroZero)
{
    StoreFolder dir;
    ManualClock clock;
    // The name is longer than four characters, so the store does try to connect, unlike in the
    // tests with "abcd".
    DBThread store(Server("127.0.0.9"), dir.path(), clock);
    const std::string plate = Plate("UR");
    store.AddTransit(Transit(plate));
    store.AddImage(Image(plate, 1));
    ::testing::internal::CaptureStderr();
    store.RunCycle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Dorvintegrator: warning, SQL DB not reachable\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Dorvintegrator: warning-2, SQL DB not reachable\n"), std::string::npos) << err;
    // The beep appears as text on stderr, which lets the test check it.
    EXPECT_NE(err.find("beep 1550 Hz 250 ms"), std::string::npos) << err;
    EXPECT_EQ(store.QueuedImages(), 0u);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].syncro, 0);
}

// The server insert is done once even when the local row needs several attempts.
TEST_F(DBThreadServer, LocalRetryDoesNotRepeatTheServerInsert)
{
    StoreFolder dir;
    ManualClock clock;
    DBThread store(Server(TestEnv("DORV_TEST_DB_SERVER")), dir.path(), clock);
    store.SetLocalBusyTimeout(30);
    // Writes to the local file only, so the server counts below are not affected.
    ASSERT_TRUE(store.InsertLocalTransit(Transit("SEED"), 0, 0));
    CppSQLite3DB holder;
    holder.open(dir.file(), false);
    holder.execDML("BEGIN EXCLUSIVE");
    const std::string plate = Plate("RT");
    store.AddTransit(Transit(plate));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    store.RunCycle();
    // The first cycle inserts on the server and fails locally; the second must retry the local row
    // alone.
    store.RunCycle();
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.QueuedTransits(), 1u);
    holder.execDML("COMMIT");
    holder.close();
    store.RunCycle();
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?", plate), 1);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].plate, plate);
    // SYNCRO 1 shows that the outcome of the server insert was kept with the transit through the
    // local retries.
    EXPECT_EQ(rows[1].syncro, 1);
}

} // namespace

// ---------------------------------------------------------------- the older (edge) store form

namespace {

// Uses the local file only: the list look-up, the row's short form and the printed steps are all
// checked without a server.
TEST(EdgeStore, FourCharacterServerIsNotDefinedAndRowsAreShort)
{
    StoreFolder dir;
    ManualClock clock;
    TransitStoreSettings s = Local("abcd");
    s.switches = EdgeStoreSwitches();
    s.checkWhitelist = true;
    DBThread store(s, dir.path(), clock);
    ASSERT_TRUE(store.InsertLocalTransit(Transit("SEED"), 0, 0));
    AddLocalListRow(dir.file(), "WOK1234", "2099-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "WEX1234", "2001-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "WDOT123", "2099-01-01 00.00.00", 0);   // the dotted form is not read here
    // WDOT123 gets 2 although its STOP lies in 2099: a date that this form does not read counts as
    // ended.
    const struct { const char* plate; int alarm; } cases[] = {
        {"WOK1234", 0}, {"NOT1234", 1}, {"WEX1234", 2}, {"WDOT123", 2}};
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        TransitRecord t = Transit(c.plate);
        // A fixed time makes the dotted stamp below predictable.
        t.transitTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 0);
        // Set to a value other than 0, so the 0 read back proves that the country was left out and
        // not merely unset.
        t.countryId = 380;
        store.AddTransit(t);
    }
    store.RunCycle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Add transit WOK1234 to the db queue\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Add transit NOT1234 to SQL database\nDatabase not defined\n"), std::string::npos) << err;
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i + 1].alarm, cases[i].alarm) << cases[i].plate;
        EXPECT_EQ(rows[i + 1].syncro, 0);
        EXPECT_EQ(rows[i + 1].idCountry, 0) << "no country in this form";
        EXPECT_EQ(rows[i + 1].stamp, "2024-03-05 14.07.09");
    }
}

} // namespace

// A journal that refuses rows never holds the queue: every transit still reaches the
// server, once, the refusal is said once, and the transits are held for the journal.
TEST_F(DBThreadServer, JournalThatRefusesRowsHoldsNothingBack)
{
    const JournalFault::Kind kinds[] = {JournalFault::Folder, JournalFault::NotSqlite, JournalFault::FullDisk,
                                        JournalFault::ReadOnly};
    for (JournalFault::Kind kind : kinds) {
        SCOPED_TRACE(JournalFault::Name(kind));
        // Declared before the store, so it outlives it and the fault lasts as long as the store
        // does.
        JournalFault fault(kind);
        if (!fault.ready()) {
            ADD_FAILURE() << "cannot make the fault (a tmpfs needs root)";
            // Moves on to the next kind, so one fault that cannot be made does not hide the
            // results of the others.
            continue;
        }
        ManualClock clock;
        DBThread store(Server(TestEnv("DORV_TEST_DB_SERVER")), fault.folder(), clock);
        std::vector<std::string> sent;
        // Six is more than the four of one cycle: if failed local rows blocked the queue, the last
        // two would never reach the server.
        for (int i = 0; i < 6; ++i) {
            // The letter is derived from the fault kind and the digit from the index, giving names
            // such as JA0 and JB5 before the tag. Rows of earlier kinds stay until TearDown, so
            // reused plates would spoil the counts.
            sent.push_back(Plate(std::string("J") + char('A' + kind) + std::to_string(i)));
            store.AddTransit(Transit(sent.back()));
        }
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Two cycles are enough to send all six; the third would reveal a repeated server insert.
        for (int cycle = 0; cycle < 3; ++cycle) store.RunCycle();
        ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        for (const std::string& plate : sent)
            EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?", plate), 1) << plate;
        // Sent transits still count as queued while their local rows are missing.
        EXPECT_EQ(store.QueuedTransits(), 6u) << "held for the journal";
        EXPECT_EQ(CountOf(err, "Local transit not written"), 1u) << err;
        EXPECT_EQ(CountOf(err, "kept for a local retry"), 1u) << err;
    }
}

TEST_F(DBThreadServer, EdgeStoreWritesTheOlderColumnsAndLines)
{
    StoreFolder dir;
    ManualClock clock;
    TransitStoreSettings s = Server(TestEnv("DORV_TEST_DB_SERVER"));
    s.switches = EdgeStoreSwitches();
    s.checkWhitelist = true;
    DBThread store(s, dir.path(), clock);
    const std::string plate = Plate("ED");
    TransitRecord t = Transit(plate);
    // Direction, country and plate box get values other than the defaults, so the NULLs found on
    // the server show that the statement leaves these columns out.
    t.direction = 1;
    t.countryId = 380;
    t.isoCountry = "I";
    t.roiX = 5;
    store.AddTransit(t);
    store.AddImage(Image(plate, 1));
    ::testing::internal::CaptureStderr();
    store.RunCycle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Alarm = 1 AND TransitLane = 'GATE 1' "
                    "AND IDCountry IS NULL AND ISOCountry IS NULL AND TransitDirection IS NULL AND XROI IS NULL",
                    plate),
              1);
    // Type 1 comes from the white-list check, as the plate is in no list. The empty lane columns
    // tell the short alarm row from the common one.
    EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ? AND Type = 1 AND Lane IS NULL AND IDLane IS NULL",
                    plate),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM Platelist WHERE Plate = ?", plate), 0) << "no learning";
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ?", plate), 1);
    EXPECT_NE(err.find("DORVINTEGRATOR: add " + plate + " to database - Image:/img/" + plate +
                       ".jpg - Alarm: 1 - CONNECTED:1\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Add image " + plate + " /img/" + plate + "-01.jpg "), std::string::npos) << err;
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].syncro, 1);
    // The direction is missing on the server only; the local row keeps it.
    EXPECT_EQ(rows[0].direction, 1);
}

TEST_F(DBThreadServer, VegaStorePrintsItsLinesWithoutThePassword)
{
    StoreFolder dir;
    ManualClock clock;
    TransitStoreSettings s = Server(TestEnv("DORV_TEST_DB_SERVER"));
    s.switches = VegaStoreSwitches();
    const std::string plate = Plate("VS");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        DBThread store(s, dir.path(), clock);
        store.Run();
        store.AddTransit(Transit(plate));
        // The same plate twice: the store does not merge repeated reads, so two rows are expected
        // on both sides.
        store.AddTransit(Transit(plate));
        while (store.QueuedTransits() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Called only once the queue is empty. A stop journals what is left without trying the
        // server, which could leave fewer than two server rows.
        store.Stop();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const size_t cs = err.find("DBCONNATION STRING Driver={SQL Server};Server=");
    ASSERT_NE(cs, std::string::npos) << err;
    EXPECT_EQ(err.find("DBCONNATION STRING", cs + 1), std::string::npos) << "printed once";
    // The password's place is printed but left empty, so the rest of the string can still be read.
    EXPECT_NE(err.find(";Pwd=;\n"), std::string::npos) << err;
    // Searching for an empty string succeeds at once, so without this condition a test database
    // without a password would fail the check.
    if (!s.password.empty()) {
        EXPECT_EQ(err.find(std::string(s.password.utf8_str())), std::string::npos);
    }
    // The file is made when the thread starts: every insert prints the local line.
    size_t locals = 0;
    for (size_t at = err.find("SQLLITE INSERT A TRANSITO\n"); at != std::string::npos;
         at = err.find("SQLLITE INSERT A TRANSITO\n", at + 1))
        ++locals;
    EXPECT_EQ(locals, 2u);
    EXPECT_NE(out.find(std::string("QUERY:") + TransitWriter::InsertTransitStatement() + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?", plate), 2);
}
