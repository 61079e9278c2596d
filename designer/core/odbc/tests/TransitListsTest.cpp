// The transit writer's list checks, learning and inserts against the test database.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "SqlTime.h"
#include "TestDatabase.h"
#include "TransitWriter.h"

namespace {

// Bound text is passed as UTF-8 bytes. The tests cut these strings by byte with substr, which
// equals cutting by character because their plates are plain ASCII.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Each test works on plates of its own (prefix + this process's id), removed at the end.
class TransitLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        // Two sessions: writer is the object under test, while admin prepares, counts and cleans
        // up. A test can therefore spoil the writer's session without losing its checks or its
        // cleanup.
        admin.AllocHandles();
        ASSERT_TRUE(admin.DriverConnect(TestConnectionString()));
        ASSERT_EQ(writer.Connect(wxString::FromUTF8(TestConnectionString()), "dorvtest"), 1);
    }
    void TearDown() override
    {
        // Covers the plates recorded in the list. A test that builds a plate without Plate() has
        // to add it there itself, or its rows stay in the shared tables.
        for (const std::string& p : plates) {
            admin.Execute("DELETE FROM Platelist WHERE Plate = ?", 60, {SqlParam::Text(p)});
            admin.Execute("DELETE FROM Transits WHERE PlateOCR = ?", 60, {SqlParam::Text(p)});
            admin.Execute("DELETE FROM Alarms WHERE Plate = ?", 60, {SqlParam::Text(p)});
            admin.Execute("DELETE FROM Images WHERE Plate = ?", 60, {SqlParam::Text(p)});
        }
    }

    // A plate of this test: prefix, six digits of the process id, suffix.
    wxString Plate(const std::string& prefix, const std::string& suffix = "")
    {
        char pid[16];
        // The zero padding and the modulo fix the length: process 1234 gives "001234", so
        // Plate("WT", "CD") has 10 characters. Tests rely on this when they cut plates at fixed
        // positions.
        snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
        const std::string p = prefix + pid + suffix;
        // Recorded before any row exists, so the cleanup finds the plate even if the test stops
        // halfway.
        plates.push_back(p);
        return wxString::FromUTF8(p);
    }

    // A list row; start/stop in days from now, or NULL.
    void List(const wxString& plate, int blacklist, const double* startDays, const double* stopDays)
    {
        const wxDateTime now = wxDateTime::Now();
        // A missing date becomes NULL in the SQL text and takes no parameter. With a start but no
        // stop the values read (?, ?, NULL, ?) and three parameters are bound: plate, start and
        // blacklist.
        auto at = [&](const double* days) {
            if (!days) return std::string("NULL");
            return std::string("?");
        };
        SqlParams params = {SqlParam::Text(Utf8(plate))};
        // Days become whole seconds, so -10 means 864000 seconds ago. The pushes must keep the
        // order of the markers in the statement: start, stop, then blacklist.
        if (startDays)
            params.push_back(SqlParam::Timestamp(ToSqlTimestamp(now + wxTimeSpan::Seconds(wxLongLong(*startDays * 86400)))));
        if (stopDays)
            params.push_back(SqlParam::Timestamp(ToSqlTimestamp(now + wxTimeSpan::Seconds(wxLongLong(*stopDays * 86400)))));
        params.push_back(SqlParam::Int(blacklist));
        ASSERT_TRUE(admin.Execute("INSERT INTO Platelist (Plate, AuthorizationStart, AuthorizationStop, Blacklist) "
                                  "VALUES (?, " + at(startDays) + ", " + at(stopDays) + ", ?)",
                                  60, params));
    }

    // Returns the first column of the first row as an integer, so it also serves for the time
    // differences below. It gives -1 when the statement fails or has no row, which keeps a failure
    // apart from a count of 0.
    int Count(const std::string& sql, const SqlParams& params)
    {
        ODBCQuery q(admin);
        q.AllocStatement();
        int n = -1;
        if (q.Execute(sql, params) && !q.IsEOF()) q.GetInt(0, &n);
        return n;
    }

    ODBCConnection admin;
    TransitWriter writer;
    std::vector<std::string> plates;
};

// Named variables rather than plain numbers, because List takes pointers, with null standing for
// SQL NULL.
const double kPast = -1, kFuture = 1, kLongAgo = -10;

TEST_F(TransitLists, WhitelistToleranceTable)
{
    // Listed: the base plate, in force.
    const wxString base = Plate("WT", "CD");   // 10 characters
    List(base, 0, &kLongAgo, &kFuture);
    const std::string b = Utf8(base);
    // Expected 1 means listed and in force, 0 not found. For process 1234 the base is
    // "WT001234CD"; a probe ending in "CX" with tolerance 1 yields the pattern "WT001234C_", which
    // matches it. Each "_" stands for exactly one character, so a longer or shorter probe fails.
    const struct {
        std::string probe;
        int tolerance;
        int expected;
    } cases[] = {
        {b, 0, 1},
        {b, 1, 1},                                  // the exact plate matches its own patterns
        {b.substr(0, 9) + "X", 0, 0},
        {b.substr(0, 9) + "X", 1, 1},
        {"X" + b.substr(1), 1, 1},
        {"XX" + b.substr(2), 1, 0},                 // two characters differ
        {"XX" + b.substr(2), 2, 1},
        {"X" + b.substr(1, 8) + "X", 2, 0},         // not consecutive
        {b.substr(0, 9) + "X", 10, 0},              // tolerance = length: exact
        {b.substr(0, 9) + "X", 11, 0},
        {b, 10, 1},
        {b + "Z", 1, 0},                            // no trailing wildcard
        {b.substr(0, 9), 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writer.CheckWhitelist(wxString::FromUTF8(c.probe), c.tolerance), c.expected)
            << c.probe << " tolerance " << c.tolerance;
        // A failed query also returns 0, so the connection state is what shows that a 0 was a real
        // answer.
        EXPECT_TRUE(writer.IsConnected());
    }
    // A black-list row is no white-list row.
    EXPECT_EQ(writer.CheckWhitelist(Plate("WB"), 0), 0);
}

TEST_F(TransitLists, WhitelistStopDecidesExpiry)
{
    const wxString past = Plate("EP"), future = Plate("EF"), none = Plate("EN"), twice = Plate("ET");
    // The result is 1 while the stop lies ahead and 2 once it has passed.
    List(past, 0, &kLongAgo, &kPast);
    List(future, 0, &kLongAgo, &kFuture);
    // A row without a stop counts as expired, not as valid without limit.
    List(none, 0, &kLongAgo, nullptr);
    List(twice, 0, &kLongAgo, &kPast);     // the first row (lowest ID) decides
    List(twice, 0, &kLongAgo, &kFuture);
    EXPECT_EQ(writer.CheckWhitelist(past, 0), 2);
    EXPECT_EQ(writer.CheckWhitelist(future, 0), 1);
    EXPECT_EQ(writer.CheckWhitelist(none, 0), 2);
    EXPECT_EQ(writer.CheckWhitelist(twice, 0), 2);
    EXPECT_EQ(writer.CheckWhitelist(Plate("EX"), 0), 0);
}

TEST_F(TransitLists, BlacklistHitsOnlyWithinItsWindow)
{
    const wxString now = Plate("BN"), over = Plate("BO"), later = Plate("BL"), white = Plate("BW");
    List(now, 1, &kPast, &kFuture);
    List(over, 1, &kLongAgo, &kPast);
    // Start and stop both lie a day ahead, so the window has not opened yet.
    List(later, 1, &kFuture, &kFuture);
    // In force today, but a white-list row must not raise a black-list hit.
    List(white, 0, &kPast, &kFuture);
    EXPECT_TRUE(writer.CheckBlacklist(now, 0));
    EXPECT_FALSE(writer.CheckBlacklist(over, 0));
    EXPECT_FALSE(writer.CheckBlacklist(later, 0));
    EXPECT_FALSE(writer.CheckBlacklist(white, 0));
    const std::string n = Utf8(now);
    // The plate has 8 characters; keeping 7 and adding "X" changes just the last one, which a
    // tolerance of 1 covers.
    EXPECT_TRUE(writer.CheckBlacklist(wxString::FromUTF8(n.substr(0, 7) + "X"), 1));
    EXPECT_TRUE(writer.IsConnected());
}

// "%" in a plate is a character, not a wildcard: it cannot swallow a longer listed plate.
// With a tolerance, a listed plate stored with a suffix after a blank matches as well as
// the plate alone or padded; a suffix without the blank does not.
TEST_F(TransitLists, ToleranceMatchesAListedPlateWithASuffixAfterABlank)
{
    const struct {
        std::string prefix, suffix;
        int expected;
    } cases[] = {{"QXA", " NOTE", 1}, {"RYB", "   ", 1}, {"SZC", "Z", 0}};   // no two within one character
    for (const auto& c : cases) {
        const wxString plate = Plate(c.prefix);
        const wxString listed = wxString::FromUTF8(Utf8(plate) + c.suffix);
        // The listed text differs from what Plate() recorded, so it has to be added for the
        // cleanup.
        plates.push_back(Utf8(listed));
        List(listed, 0, &kLongAgo, &kFuture);
        EXPECT_EQ(writer.CheckWhitelist(plate, 1), c.expected) << Utf8(listed);
        // The same text now has one row in each list, and each check must look at its own.
        List(listed, 1, &kLongAgo, &kFuture);
        EXPECT_EQ(writer.CheckBlacklist(plate, 1), c.expected == 1) << Utf8(listed);
    }
}

TEST_F(TransitLists, PatternCharactersInAPlateMatchOnlyThemselves)
{
    const wxString longer = Plate("PQ", "ABC5123");
    const std::string l = Utf8(longer);
    List(longer, 0, &kLongAgo, &kFuture);
    // For process 1234 the listed plate is "PQ001234ABC5123" and the probe "PQ001234%5123". As a
    // wildcard the "%" would swallow "ABC" and match.
    const wxString percent = wxString::FromUTF8(l.substr(0, 8) + "%5123");
    plates.push_back(Utf8(percent));
    // Tolerance 1 goes through LIKE patterns and tolerance 0 through the exact comparison; neither
    // may find the longer plate.
    EXPECT_EQ(writer.CheckWhitelist(percent, 1), 0);
    EXPECT_EQ(writer.CheckWhitelist(percent, 0), 0);
    List(percent, 0, &kLongAgo, &kFuture);
    // Once the plate with "%" is listed itself, the escaped patterns must find it.
    EXPECT_EQ(writer.CheckWhitelist(percent, 1), 1);

    // Pasted into the SQL text, the quote would end the literal and the rest would become a
    // condition that is true. Bound as a parameter, it is compared like any other character.
    const wxString quoted = Plate("PQ'", "' OR '1'='1");
    List(quoted, 0, &kLongAgo, &kFuture);
    EXPECT_EQ(writer.CheckWhitelist(quoted, 0), 1);
    EXPECT_EQ(writer.CheckWhitelist(quoted, 2), 1);
    EXPECT_EQ(writer.CheckWhitelist(Plate("PQ'"), 0), 0);
}

TEST_F(TransitLists, LearningInsertsThenRenewsOneRow)
{
    const wxString plate = Plate("LR");
    const SqlParams p = {SqlParam::Text(Utf8(plate))};
    // The period is in minutes: 30 gives a stop 1800 seconds after the start, which the query
    // below reads back in seconds.
    ASSERT_TRUE(writer.LearnWhitelist(plate, 30));
    EXPECT_EQ(Count("SELECT count(*) FROM Platelist WHERE Plate = ? AND Blacklist = 0", p), 1);
    // The learnt plate is white-listed and in force at once.
    EXPECT_EQ(writer.CheckWhitelist(plate, 0), 1);
    EXPECT_EQ(Count("SELECT CAST(EXTRACT(EPOCH FROM AuthorizationStop - AuthorizationStart) AS integer) "
                    "FROM Platelist WHERE Plate = ?", p),
              30 * 60);

    // An expired learnt row is renewed, not doubled; a period long in minutes stays exact.
    ASSERT_TRUE(admin.Execute("UPDATE Platelist SET AuthorizationStart = AuthorizationStart - interval '90 days', "
                              "AuthorizationStop = AuthorizationStop - interval '90 days' WHERE Plate = ?",
                              60, p));
    EXPECT_EQ(writer.CheckWhitelist(plate, 0), 2);
    // Three years are 1576800 minutes, or 94608000000 milliseconds, which no longer fits in 32
    // bits. The query below divides by 60 to compare in minutes.
    ASSERT_TRUE(writer.LearnWhitelist(plate, 60 * 24 * 365 * 3));
    EXPECT_EQ(Count("SELECT count(*) FROM Platelist WHERE Plate = ?", p), 1);
    EXPECT_EQ(writer.CheckWhitelist(plate, 0), 1);
    EXPECT_EQ(Count("SELECT CAST(EXTRACT(EPOCH FROM AuthorizationStop - AuthorizationStart) / 60 AS integer) "
                    "FROM Platelist WHERE Plate = ?", p),
              60 * 24 * 365 * 3);
    // Renewed from now (not from 90 days ago).
    EXPECT_EQ(Count("SELECT count(*) FROM Platelist WHERE Plate = ? "
                    "AND abs(EXTRACT(EPOCH FROM AuthorizationStart - LOCALTIMESTAMP)) < 600", p),
              1);
}

TEST_F(TransitLists, InsertsWriteTheirRows)
{
    const wxString plate = Plate("IN");
    // Neighbouring fields get different values, such as 10, 20, 30 and 40 for the region, so that
    // swapped columns show up. All columns are tested in one WHERE clause: a single wrong value
    // turns the count from 1 to 0.
    TransitRecord t;
    t.plate = plate;
    t.laneName = "North gate";
    t.placeId = 12;
    t.imageFile = "/srv/img/x.jpg";
    t.laneId = 3;
    t.direction = 1;
    t.transitTime = wxDateTime(4, wxDateTime::Mar, 2013, 8, 5, 3, 45);
    t.countryId = 7;
    t.isoCountry = "IT";
    t.roiX = 10;
    t.roiY = 20;
    t.roiWidth = 30;
    t.roiHeight = 40;
    // The second argument ends up in the Alarm column. Columns without a value in the record get
    // fixed ones, such as -1 for IDLocal and a blank for Note, and the radar, red and yellow times
    // repeat the transit time.
    ASSERT_TRUE(writer.InsertTransit(t, 4));
    const SqlParams p = {SqlParam::Text(Utf8(plate))};
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND IDLocal = -1 AND ImageFile = '/srv/img/x.jpg' "
                    "AND TransitLane = 'North gate' AND TransitPlace = 12 AND Alarm = 4 AND Syncro = 0 "
                    "AND TransitTime = '2013-03-04 08:05:03.045' AND RadarTime = TransitTime AND RedTime = TransitTime "
                    "AND YellowTime = TransitTime AND RadarVelocity = 0 AND SpeedLimit = 0 AND TrafficLightStatus = 0 "
                    "AND IPMachine = '127.0.0.1' AND Note = ' ' AND Town = ' ' AND Address = ' ' AND IDCountry = 7 "
                    "AND ISOCountry = 'IT' AND TransitDirection = 1 AND XROI = 10 AND YROI = 20 AND WROI = 30 "
                    "AND HROI = 40",
                    p),
              1);

    // The 12 goes to IDPlace, the 4 to Type and the final 3 to IDLane.
    ASSERT_TRUE(writer.InsertAlarm(12, plate, 4, "/srv/img/x.jpg", "North gate", 3));
    // Date is when the row was written, not the transit's time.
    EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ? AND IDPlace = 12 AND Type = 4 AND Ack = 0 "
                    "AND Speed = 0 AND SpeedLimit = 0 AND IPMachine = '127.0.0.1' AND ImageFile = '/srv/img/x.jpg' "
                    "AND ToPrint = 1 AND Lane = 'North gate' AND IDLane = 3 "
                    "AND abs(EXTRACT(EPOCH FROM Date - LOCALTIMESTAMP)) < 600",
                    p),
              1);

    TransitImageRow r;
    r.imagePath = "/srv/img/scene-01.jpg";
    r.plate = plate;
    r.readTime = t.transitTime;
    // Half a second before the read time, so TimeOCR and TimeImg cannot be swapped unnoticed.
    r.imageTime = wxDateTime(4, wxDateTime::Mar, 2013, 8, 5, 2, 545);
    r.siteId = 12;
    r.position = 2;
    ASSERT_TRUE(writer.InsertImage(r));
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ? AND ImgPath = '/srv/img/scene-01.jpg' "
                    "AND TimeOCR = '2013-03-04 08:05:03.045' AND TimeImg = '2013-03-04 08:05:02.545' "
                    "AND DTimeRed = 0 AND DTimeYellow = 0 AND IDSite = 12 AND PosImage = 2 AND SceneImg = 1",
                    p),
              1);
}

// A failed check leaves the writer not connected: the rest of the item does nothing.
TEST_F(TransitLists, AfterAFailedCheckTheInsertDoesNothing)
{
    const wxString plate = Plate("FC");
    // Table names without a schema no longer resolve, so the next query fails although the session
    // itself stays open.
    ASSERT_TRUE(writer.conn.Execute("SET search_path TO nowhere", 60));
    EXPECT_EQ(writer.CheckWhitelist(plate, 0), 0);
    EXPECT_FALSE(writer.IsConnected());
    // This still succeeds, so "not connected" is the writer's own state and not a lost session.
    // With the tables back in reach, the calls below can fail only because of that state.
    ASSERT_TRUE(writer.conn.Execute("SET search_path TO dbo", 60));   // the table is reachable again
    TransitRecord t;
    t.plate = plate;
    t.transitTime = wxDateTime::Now();
    EXPECT_FALSE(writer.InsertTransit(t, 0));
    EXPECT_FALSE(writer.InsertAlarm(1, plate, 1, "", "", 1));
    EXPECT_FALSE(writer.LearnWhitelist(plate, 5));
    EXPECT_FALSE(writer.CheckBlacklist(plate, 0));
    // Counted through admin, whose search path was not changed.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?", {SqlParam::Text(Utf8(plate))}), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Platelist WHERE Plate = ?", {SqlParam::Text(Utf8(plate))}), 0);
}

TEST_F(TransitLists, FailedInsertBeepsAndDisconnects)
{
    ASSERT_TRUE(writer.conn.Execute("SET search_path TO nowhere", 60));
    TransitRecord t;
    t.plate = Plate("FI");
    t.transitTime = wxDateTime::Now();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.InsertTransit(t, 0));
    // Ends the capture before the checks, so that their own output is not swallowed.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("1500"), std::string::npos) << err;
    EXPECT_FALSE(writer.IsConnected());
}

} // namespace
