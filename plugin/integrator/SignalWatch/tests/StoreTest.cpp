// The red-light store on the test database: the common store with this integrator's
// switches and rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include "DatabaseStartArgs.h"
#include "DBThread.h"
#include "MyIntegrator.h"
#include "PeerProcess.h"
#include "SignalTestSupport.h"
#include "SqlWriter.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"
#include "platform/Paths.h"

using namespace signalwatch;

namespace {

// Queues transits and image rows in a DBThread and compares what reaches the test database with
// what the local journal holds. Most tests call RunCycle on their own thread, so the effect of a
// cycle can be checked without waiting; the restart and stop tests use the running threads.
// Expected rows are read back over a separate connection, and the fixed times and fields of the
// two builders reappear as literals in those queries. Plates carry a process number and are
// deleted afterwards, so that test rows do not pile up in the shared tables.
const wxDateTime kTransit(5, wxDateTime::Mar, 2024, 14, 7, 9, 42);
// The transit at 09.042 lies 1037 ms after this and 3792 ms after the yellow start below; the
// deltas in Image come from these gaps.
const wxDateTime kRed(5, wxDateTime::Mar, 2024, 14, 7, 8, 5);
const wxDateTime kYellow(5, wxDateTime::Mar, 2024, 14, 7, 5, 250);

TransitRecord Transit(const std::string& plate)
{
    TransitRecord t;
    t.plate = wxString::FromUTF8(plate);
    t.laneName = "Nord";
    t.placeId = 7;
    // Built from the plate so that a query can form the same path from its own plate column.
    t.imageFile = "/img/" + t.plate + ".jpg";
    t.laneId = 3;
    t.direction = 1;
    t.transitTime = kTransit;
    t.redStart = kRed;
    t.yellowStart = kYellow;
    return t;
}

TransitImageRow Image(const std::string& plate, int position)
{
    TransitImageRow r;
    r.plate = wxString::FromUTF8(plate);
    // The position is padded to two digits: position 1 ends in -01_OCR.jpg, which the query for
    // the image rows looks for.
    r.imagePath = wxString::Format("/img/%s-%02d_OCR.jpg", r.plate, position);
    r.readTime = kTransit;
    // Pictures lie 500 ms apart and both deltas grow with them: position 1 is taken 500 ms after
    // the read, 1537 ms after red and 4292 ms after yellow.
    r.imageTime = kTransit + wxTimeSpan::Milliseconds(position * 500);
    r.redDelta = 1037 + position * 500;
    r.yellowDelta = 3792 + position * 500;
    r.siteId = 7;
    r.position = position;
    r.sceneFlag = 0;
    return r;
}

class SignalStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        admin.AllocHandles();
        ASSERT_TRUE(admin.DriverConnect(TestConnectionString()));
        char pid[16];
        // Always six digits, so process 4321 gives 004321. ToleranceTable depends on this fixed
        // length when it changes single characters.
        snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
        tag = pid;
    }
    void TearDown() override
    {
        // Runs after failed tests too. If the setup ended early the list is empty and the
        // connection is not touched.
        for (const std::string& p : plates)
            for (const char* sql : {"DELETE FROM Platelist WHERE Plate = ?", "DELETE FROM Transits WHERE PlateOCR = ?",
                                    "DELETE FROM Alarms WHERE Plate = ?", "DELETE FROM Images WHERE Plate = ?"})
                admin.Execute(sql, 60, {SqlParam::Text(p)});
    }
    std::string Plate(const std::string& prefix)
    {
        // Noted before the caller can insert anything, so the rows are removed even when the test
        // breaks off.
        plates.push_back(prefix + tag);
        return plates.back();
    }
    TransitStoreSettings Settings(const std::string& server)
    {
        TransitStoreSettings s;
        // Server is the part that tests vary: the real one, the word none, or one that does not
        // answer.
        s.server = wxString::FromUTF8(server);
        s.database = wxString::FromUTF8(TestEnv("DORV_TEST_DB_NAME"));
        s.user = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
        s.password = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
        s.laneId = 3;
        // The accented town checks that text outside ASCII reaches its column intact.
        s.switches = SqlWriter::Switches(wxString::FromUTF8("Città"), "Via Roma 1");
        return s;
    }
    int Count(const std::string& sql, const std::string& plate)
    {
        ODBCQuery q(admin);
        q.AllocStatement();
        // Stays -1 when the query fails or gives no row, so an error cannot pass for a count of 0.
        // Tests also use this to read a single integer column such as Alarm.
        int n = -1;
        if (q.Execute(sql, {SqlParam::Text(plate)}) && !q.IsEOF()) q.GetInt(0, &n);
        return n;
    }
    void List(const std::string& plate, const char* start, const char* stop, int black)
    {
        // Start and stop are pasted in as SQL expressions, because a bound parameter could not
        // carry an interval calculation. They are evaluated on the server's clock. A failed
        // assertion here leaves only this helper; the test goes on.
        ASSERT_TRUE(admin.Execute(std::string("INSERT INTO Platelist (Plate, AuthorizationStart, AuthorizationStop, "
                                              "Blacklist) VALUES (?, ") +
                                      start + ", " + stop + ", ?)",
                                  60, {SqlParam::Text(plate), SqlParam::Int(black)}));
    }

    StoreFolder dir;
    ManualClock clock;
    ODBCConnection admin;
    std::string tag;
    std::vector<std::string> plates;
};

TEST_F(SignalStore, EveryTransitsColumnAndTheImageRows)
{
    DBThread store(Settings(TestEnv("DORV_TEST_DB_SERVER")), dir.path(), clock);
    const std::string plate = Plate("SW");
    store.AddTransit(Transit(plate));
    store.AddImage(Image(plate, 0));
    store.AddImage(Image(plate, 1));
    // Run is never called, so this one cycle does all the work on the test's own thread.
    store.RunCycle();
    // Every column is a condition of one query, so a single wrong value turns the count into 0.
    // The record has direction 1, yet TransitDirection is expected to be null; the direction is
    // found in the journal row instead.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND IDLocal = -1 AND ImageFile = '/img/' || "
                    "PlateOCR || '.jpg' AND TransitLane = 'Nord' AND TransitPlace = 7 AND "
                    "TransitTime = '2024-03-05 14:07:09.042' AND Alarm = 0 AND RadarTime = TransitTime AND "
                    "RadarVelocity = 0 AND SpeedLimit = 0 AND TrafficLightStatus = 0 AND IPMachine = '127.0.0.1' AND "
                    "Syncro = 0 AND Note = ' ' AND RedTime = '2024-03-05 14:07:08.005' AND "
                    "YellowTime = '2024-03-05 14:07:05.250' AND Town = 'Città' AND Address = 'Via Roma 1' AND "
                    "IDCountry IS NULL AND ISOCountry IS NULL AND TransitDirection IS NULL AND XROI IS NULL",
                    plate),
              1);
    // Each position has its own set of values, so a count of 2 needs both rows to be right.
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ? AND TimeOCR = '2024-03-05 14:07:09.042' AND "
                    "((PosImage = 0 AND TimeImg = TimeOCR AND DTimeRed = 1037 AND DTimeYellow = 3792) OR "
                    "(PosImage = 1 AND DTimeRed = 1537 AND ImgPath LIKE '%-01_OCR.jpg')) AND IDSite = 7 AND "
                    "SceneImg = 0",
                    plate),
              2);
    EXPECT_EQ(store.QueuedImages(), 0u);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 1u);
    // A 1 here marks a transit that reached the server.
    EXPECT_EQ(rows[0].syncro, 1);
    EXPECT_EQ(rows[0].stamp, "2024-03-05 14.07.09");
    EXPECT_EQ(rows[0].laneId, 3);
    EXPECT_EQ(rows[0].direction, 1);
}

TEST_F(SignalStore, WithoutAServerTransitsAreJournalledAndImageRowsDropped)
{
    DBThread store(Settings("none"), dir.path(), clock);
    // Several transits, to show that one cycle empties the queue and does not take just one.
    for (int i = 0; i < 6; ++i) store.AddTransit(Transit("NS" + std::to_string(i)));
    store.AddImage(Image("NS0", 0));
    ::testing::internal::CaptureStderr();
    store.RunCycle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no beep, no warning";
    EXPECT_EQ(store.QueuedTransits(), 0u) << "every queued transit in one cycle";
    // Image rows have no local journal, so without a server they are dropped and not kept waiting.
    EXPECT_EQ(store.QueuedImages(), 0u);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 6u);
    // Journalled as not synchronised, since nothing was sent.
    for (const LocalRow& r : rows) EXPECT_EQ(r.syncro, 0);
}

TEST_F(SignalStore, AServerThatIsDownKeepsTheImageRows)
{
    DBThread store(Settings("127.0.0.9"), dir.path(), clock);
    store.AddTransit(Transit("DOWN1"));
    store.AddImage(Image("DOWN1", 0));
    store.AddImage(Image("DOWN1", 1));
    ::testing::internal::CaptureStderr();
    store.RunCycle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SQL DB not reachable"), std::string::npos) << err;
    EXPECT_NE(err.find("beep 1550 Hz 250 ms"), std::string::npos) << err;
    EXPECT_EQ(err.find(TestEnv("DORV_TEST_DB_PASSWORD")), std::string::npos) << "the password was printed";
    // Unlike the case without a server, both rows wait here for the server to come back.
    EXPECT_EQ(store.QueuedImages(), 2u);
    // The transit does not wait: it is journalled in the same cycle with syncro 0.
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].syncro, 0);
}

// A server that stays down is not tried (and beeped) every cycle for the image rows: the
// picture pass waits a second after the first failure, then longer.
TEST_F(SignalStore, ADownServerIsRetriedForImageRowsAfterAPause)
{
    DBThread store(Settings("127.0.0.9"), dir.path(), clock);
    store.AddImage(Image("DOWN2", 0));
    ::testing::internal::CaptureStderr();
    // Twenty cycles make one second. The first attempt is made at once and at most one retry can
    // fit in, hence one or two beeps below.
    for (int cycle = 0; cycle < 20; ++cycle) store.RunCycle();   // 50 ms each on the clock
    const std::string err = ::testing::internal::GetCapturedStderr();
    size_t beeps = 0;
    // Searching on from one character past the last hit counts each beep once.
    for (size_t at = err.find("beep 1550 Hz"); at != std::string::npos; at = err.find("beep 1550 Hz", at + 1)) ++beeps;
    EXPECT_GE(beeps, 1u);
    EXPECT_LE(beeps, 2u) << err;
    EXPECT_EQ(store.QueuedImages(), 1u);
}

// White off/on x (valid, expired, no stop, absent) x black: the alarm type in Alarms and
// Transits; the local row's ALARM is always 0 and no local list is looked at.
TEST_F(SignalStore, AlarmTable)
{
    enum White { kValid, kExpired, kNullStop, kAbsent };
    struct Case {
        bool checkWhite;
        White white;
        bool checkBlack, black;
        // The expected alarm: 0 for none, 1 for a plate missing from the white list, 2 for one
        // listed but not valid now, 4 for a blacklisted one. The black list wins even over a valid
        // white entry, and an expired entry counts only while the white list is checked.
        int type;
    } cases[] = {
        {false, kAbsent, false, false, 0}, {true, kValid, false, false, 0},  {true, kExpired, false, false, 2},
        {true, kNullStop, false, false, 2}, {true, kAbsent, false, false, 1}, {true, kAbsent, true, true, 4},
        {false, kAbsent, true, true, 4},   {true, kValid, true, true, 4},    {true, kValid, true, false, 0},
        {false, kExpired, true, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A plate of its own for each case keeps the list entries and alarms of one case out of
        // the next.
        const std::string plate = Plate("AL" + std::to_string(n++));
        if (c.white == kValid) List(plate, "LOCALTIMESTAMP - interval '1 day'", "LOCALTIMESTAMP + interval '1 day'", 0);
        // Expired by just two seconds, so comparing dates without the time would wrongly accept
        // it.
        if (c.white == kExpired) List(plate, "LOCALTIMESTAMP - interval '9 day'", "LOCALTIMESTAMP - interval '2 second'", 0);
        // An entry without a stop time is treated like an expired one and not as open-ended.
        if (c.white == kNullStop) List(plate, "LOCALTIMESTAMP - interval '1 day'", "NULL", 0);
        if (c.black) List(plate, "LOCALTIMESTAMP - interval '1 day'", "LOCALTIMESTAMP + interval '1 day'", 1);
        TransitStoreSettings s = Settings(TestEnv("DORV_TEST_DB_SERVER"));
        s.checkWhitelist = c.checkWhite;
        s.checkBlacklist = c.checkBlack;
        // A fresh folder per case, so the journal holds exactly the one row checked below.
        StoreFolder local;
        DBThread store(s, local.path(), clock);
        store.AddTransit(Transit(plate));
        store.RunCycle();
        EXPECT_EQ(Count("SELECT Alarm FROM Transits WHERE PlateOCR = ?", plate), c.type) << plate;
        // A row in Alarms is expected only together with a nonzero type in Transits; type 0 must
        // leave none.
        if (c.type > 0)
            EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ? AND Type = " + std::to_string(c.type) +
                                " AND IDPlace = 7 AND Ack = 0 AND ToPrint = 1 AND ImageFile = '/img/' || Plate || "
                                "'.jpg' AND Lane IS NULL AND IDLane IS NULL",
                            plate),
                      1)
                << plate;
        else
            EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ?", plate), 0) << plate;
        const std::vector<LocalRow> rows = LocalRows(local.file());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].alarm, 0);
        EXPECT_EQ(rows[0].syncro, 1);
    }
}

// The white list with a tolerance: consecutive characters that may differ.
TEST_F(SignalStore, ToleranceTable)
{
    const std::string listed = Plate("AB");   // "AB" + six digits: 8 characters
    List(listed, "LOCALTIMESTAMP - interval '1 day'", "LOCALTIMESTAMP + interval '1 day'", 0);
    // A listed plate with a percent sign matches itself. The last case reads a percent sign and
    // the final five digits, which as a search pattern would match the first listed plate, so the
    // sign must be taken literally.
    const std::string percent = Plate("%");
    List(percent, "LOCALTIMESTAMP - interval '1 day'", "LOCALTIMESTAMP + interval '1 day'", 0);
    std::string twoOff = listed, endsOff = listed, spread = listed, unread = listed;
    // The underscore counts as a differing character: it is accepted with tolerance 1 and refused
    // with 0, so it is no free wildcard.
    unread[2] = '_';                    // a character not read
    // Z never equals the original, because these places hold digits. Tolerance 2 covers the two
    // neighbours and 1 does not.
    twoOff[3] = twoOff[4] = 'Z';        // two neighbours differ
    // The differences span all eight characters, more than a tolerance of 7 can cover.
    endsOff[0] = endsOff[7] = 'Z';      // the two ends differ
    // Only two characters differ, but they span five places, so tolerance 2 is not enough.
    spread[1] = spread[5] = 'Z';        // two apart
    const struct {
        std::string read;
        int tolerance;
        bool whitelisted;
    } cases[] = {
        {listed, 0, true},    {twoOff, 0, false}, {twoOff, 2, true},  {twoOff, 1, false}, {spread, 2, false},
        {endsOff, 7, false},  {twoOff, -1, false}, {twoOff, 8, false}, {listed, 8, true},  {listed, 20, true},
        {"QQ" + tag, 1, false}, {unread, 1, true},  {unread, 0, false}, {percent, 0, true},
        {"%" + tag.substr(1), 1, false},
    };
    // A tolerance below zero, or as long as the plate or longer, accepts only an exact match.
    // Otherwise 8 would let any eight-character plate pass.
    for (const auto& c : cases) {
        // Altered reads do not come from Plate, so they are noted here for the cleanup.
        plates.push_back(c.read);
        TransitStoreSettings s = Settings(TestEnv("DORV_TEST_DB_SERVER"));
        s.checkWhitelist = true;
        s.whitelistTolerance = c.tolerance;
        StoreFolder local;
        DBThread store(s, local.path(), clock);
        // The same read returns with other tolerances, and Count takes the first row it finds, so
        // the row of an earlier case must go first.
        admin.Execute("DELETE FROM Transits WHERE PlateOCR = ?", 60, {SqlParam::Text(c.read)});
        store.AddTransit(Transit(c.read));
        store.RunCycle();
        EXPECT_EQ(Count("SELECT Alarm FROM Transits WHERE PlateOCR = ?", c.read), c.whitelisted ? 0 : 1)
            << c.read << " tolerance " << c.tolerance;
    }
}

// A statement the server refuses (a plate longer than its column) clears the connection:
// "Query error", the insert's beep, SYNCRO 0; a failed image row stays first.
TEST_F(SignalStore, AFailedInsertClearsTheConnection)
{
    DBThread store(Settings(TestEnv("DORV_TEST_DB_SERVER")), dir.path(), clock);
    const std::string tooLong(60, 'L');
    const std::string plate = Plate("OK");
    // The refused transit is queued first so that the good one shows whether the store recovers.
    store.AddTransit(Transit(tooLong));
    store.AddTransit(Transit(plate));
    TransitImageRow bad = Image(plate, 0);
    bad.imagePath = wxString(std::string(1100, 'p'));
    store.AddImage(bad);
    store.AddImage(Image(plate, 1));
    ::testing::internal::CaptureStderr();
    store.RunCycle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Query error\n"), std::string::npos) << err;
    EXPECT_NE(err.find("beep 1500 Hz 250 ms"), std::string::npos) << err;
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    // The refused transit is journalled as well, so a failed insert loses no record.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].syncro, 0);
    EXPECT_EQ(rows[1].syncro, 1) << "the next transit has a connection of its own";
    EXPECT_EQ(store.QueuedImages(), 2u) << "the failed row stays first, the next waits behind it";
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ?", plate), 0);
}

// Settings changed in the own dialog reach the threads the way the host applies them (stop,
// the accepted text with the instance name, start): the next transit's picture lies in the
// new folder and its row carries the new town.
TEST_F(SignalStore, SettingsAppliedByARestartReachTheNextTransitsFilesAndRows)
{
    const std::string plate = Plate("SE");
    ManualClock ticks(100000);
    // The threads get no manual clock here, so the row in the database has to be waited for below.
    MyIntegrator sw(ticks, dir.path());
    sw.SetSettings("<RESET><\\RESET>");
    wxString t = sw.GetSettings(0);
    for (const auto& kv : std::vector<std::pair<const char*, wxString>>{
             {"STOPDEFINED", "1"}, {"X0STOP", "0"}, {"Y0STOP", "200"}, {"X1STOP", "400"}, {"Y1STOP", "200"},
             {"STOPDIR", "0"}, {"CONSERR", "2000"}, {"USESUBF", "0"}, {"TOWN", "Alfa"},
             {"IMGFOLDER", wxString::FromUTF8(dir.path() + "/old")}})
        t = WithKey(t, kv.first, kv.second);
    sw.SetSettings(t + "<INTNAME>Nord<\\INTNAME>");
    const PluginStartArgs args = DatabaseStartArgs("Incrocio", 7);
    sw.Start(args);

    // What the dialog changes, then what the host does with its accepted text.
    sw.Tracker().settings.town = "Beta";
    sw.Tracker().settings.imageFolder = wxString::FromUTF8(dir.path() + "/new");
    sw.Stop("Nord", 1);
    // The edited settings go out as text and are read back, so a value missing from that text
    // would be lost here. Stop comes before this and Start after it, in the order the host uses.
    sw.SetSettings(sw.GetSettings(0) + "<INTNAME>Nord<\\INTNAME>");
    sw.Start(args);

    Picture picture(400, 300);
    wxDateTime frameTime(5, wxDateTime::Mar, 2024, 14, 7, 8, 642);
    std::vector<wxString> summaries;
    // The fifth read passes the line at y = 200, and its frame at 08.642 + 500 ms = 09.142 gives
    // the picture its name.
    for (int y : {270, 250, 230, 210, 190}) {
        ticks.Advance(100);
        frameTime += wxTimeSpan::Milliseconds(100);
        sw.ProcessFrame(picture.Args(frameTime));
        const wxString s = sw.ProcessResult(ReadAt(plate.c_str(), 200, y));
        if (!s.empty()) summaries.push_back(s);
    }
    ASSERT_EQ(summaries.size(), 1u);
    const std::string file = dir.path() + "/new/" + plate + "-05_03_2024_14_07_09_142.jpg";
    EXPECT_TRUE(FileExists(file));
    // The first start made no picture, so the old folder must not exist.
    EXPECT_FALSE(DirExists(dir.path() + "/old"));
    // The summary returns before the database thread has written the row, so the count is polled
    // until it is there.
    EXPECT_TRUE(camtest::WaitFor([&] {
        return Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Town = 'Beta'", plate) == 1;
    })) << "rows: " << Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?", plate);
    // The path is placed in the query text because Count binds the plate alone.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND ImageFile = '" + file + "'", plate), 1);
    sw.Stop("Nord", 1);
}

// Stop with transits queued: each is journalled locally unsynchronised, none goes to SQL.
TEST_F(SignalStore, StopJournalsTheQueuedTransits)
{
    const std::string plate = Plate("ST");
    {
        DBThread store(Settings(TestEnv("DORV_TEST_DB_SERVER")), dir.path(), clock);
        // Queued before the thread starts, so that the stop finds transits still waiting.
        for (int i = 0; i < 20; ++i) store.AddTransit(Transit(plate));
        store.Run();
        // The block then destroys the store, so the journal is read after all writing has ended.
        store.Stop();
    }
    // The transit in hand when the stop came may have reached the server; every other one
    // is journalled unsynchronised.
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 20u);
    int synced = 0;
    for (const LocalRow& r : rows) {
        // Syncro is 0 or 1, so the sum counts the transits marked as sent.
        synced += r.syncro;
        EXPECT_EQ(r.alarm, 0);
    }
    // How many were sent depends on timing, so no number is fixed. What must hold is that the
    // server has exactly as many rows as the journal marks as sent.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?", plate), synced);
}

}  // namespace
