#include <gtest/gtest.h>

#include <unistd.h>

#include "UplinkTestSupport.h"

namespace {

using localuplink::DBThread;
using synctest::AddJournalTransit;
using synctest::JournalCount;
using synctest::ProgramFolder;
using synctest::SiteDb;
using uplinktest::Config;
using uplinktest::StampIn;

class UplinkCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        ASSERT_TRUE(db.ok()) << "cannot reach " << db.name();
        db.Clear();
    }
    void TearDown() override
    {
        if (db.ok()) {
            db.Exec("DROP TRIGGER IF EXISTS refuse_plate ON Transits");
            db.Exec("DROP FUNCTION IF EXISTS refuse_plate()");
            db.Exec("DROP SEQUENCE IF EXISTS insert_attempts");
        }
    }
    void AddPending(int n, const std::string& prefix = "P")
    {
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        j.execDML("BEGIN");
        for (int i = 0; i < n; ++i) AddJournalTransit(j, prefix + std::to_string(i), StampIn(-1.0 - i / 3600.0));
        j.execDML("COMMIT");
    }

    ProgramFolder dir;
    SiteDb db{uplinktest::UplinkDbName()};
};

// At most 10000 per cycle: 12000 pending go as 10000, then 2000, each marked once.
TEST_F(UplinkCycle, TwelveThousandPendingGoInTwoCycles)
{
    AddPending(12000);
    DBThread w(Config(dir.path()));
    testing::internal::CaptureStderr();
    w.RunCycle();
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("LocalUplink: added 10000 transit to local sql db\n"), std::string::npos);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM Transits"), 10000);
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=1"), 10000);
    w.RunCycle();
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM Transits"), 12000);
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=0"), 0);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM (SELECT PlateOCR FROM Transits GROUP BY PlateOCR, TransitTime, "
                       "TransitLane, TransitPlace HAVING COUNT(*) > 1) d"),
              0);
}

// Every column as the upload writes it; dotted and colon stamps are the same time, "*"
// becomes "_" (the journal keeps its text), a missing country is 0 / "unknown".
TEST_F(UplinkCycle, ColumnsStampsAndCountry)
{
    // Recent enough for the retention of the same cycle to keep them.
    const wxDateTime when = wxDateTime::Now() - wxTimeSpan::Hours(2);
    const std::string colons(when.Format("%Y-%m-%d %H:%M:%S").utf8_str());
    const std::string dots(when.Format("%Y-%m-%d %H.%M.%S").utf8_str());
    {
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        AddJournalTransit(j, "AB123CD", colons, 0, 3, "GATE 1", "C:\\img\\a*b.jpg");
        AddJournalTransit(j, "EF456GH", dots, 0, 3, "GATE 2");
        j.execDML("UPDATE TRANSITS SET IDCOUNTRY=NULL, ALARM=4 WHERE PLATE='EF456GH'");
        AddJournalTransit(j, "DONE1", colons, 1);
    }
    DBThread w(Config(dir.path()));
    testing::internal::CaptureStdout();
    w.RunCycle();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No country\n"), std::string::npos);
    EXPECT_EQ(db.Rows("SELECT IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, RadarTime, "
                      "RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note, IDCountry, ISOCountry "
                      "FROM Transits ORDER BY PlateOCR",
                      16),
              (std::vector<std::string>{
                  "-1|AB123CD|C:\\img\\a_b.jpg|GATE 1|3|" + colons + "|0|" + colons + "|0|0|0|127.0.0.1|0| |39|IT",
                  "-1|EF456GH|/img/EF456GH.jpg|GATE 2|3|" + colons + "|4|" + colons + "|0|0|0|127.0.0.1|0| |0|unknown"}));
    CppSQLite3DB j;
    j.open(dir.Journal(), false);
    EXPECT_EQ(j.execQuery("SELECT IMGFILE FROM TRANSITS WHERE PLATE='AB123CD'").getStringField(0), "C:\\img\\a*b.jpg");
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=0"), 0);
}

// The server refuses the third insert: the first two are marked, the rest stay pending and
// no fourth insert is tried in that cycle; the next cycle sends the rest once.
TEST_F(UplinkCycle, ARefusedInsertEndsTheBatch)
{
    AddPending(5);
    ASSERT_TRUE(db.Exec("CREATE SEQUENCE insert_attempts"));
    ASSERT_TRUE(db.Exec("CREATE FUNCTION refuse_plate() RETURNS trigger AS $$ BEGIN "
                        "PERFORM nextval('insert_attempts'); "
                        "IF NEW.PlateOCR = 'P2' THEN RAISE EXCEPTION 'refused'; END IF; "
                        "RETURN NEW; END $$ LANGUAGE plpgsql"));
    ASSERT_TRUE(db.Exec("CREATE TRIGGER refuse_plate BEFORE INSERT ON Transits FOR EACH ROW EXECUTE FUNCTION "
                        "refuse_plate()"));
    DBThread w(Config(dir.path()));
    testing::internal::CaptureStderr();
    w.RunCycle();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(db.Column("SELECT PlateOCR FROM Transits ORDER BY PlateOCR"), (std::vector<std::string>{"P0", "P1"}));
    EXPECT_EQ(db.Count("SELECT last_value FROM insert_attempts"), 3);
    CppSQLite3DB j;
    j.open(dir.Journal(), false);
    std::vector<std::string> marked;
    for (CppSQLite3Query q = j.execQuery("SELECT PLATE FROM TRANSITS WHERE SYNCRO=1 ORDER BY PLATE"); !q.eof();
         q.nextRow())
        marked.push_back(q.getStringField(0));
    EXPECT_EQ(marked, (std::vector<std::string>{"P0", "P1"}));

    ASSERT_TRUE(db.Exec("DROP TRIGGER refuse_plate ON Transits"));
    w.RunCycle();
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM Transits"), 5);
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=0"), 0);
}

// A transit the server already holds (its answer was lost, or its mark failed) is marked
// without a second insert; the same second with milliseconds is the same transit.
TEST_F(UplinkCycle, ATransitAlreadyOnTheServerIsOnlyMarked)
{
    AddPending(3);
    // P1's own stamp: one taken again here may already fall in the next second.
    std::string stamp;
    {
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        stamp = j.execQuery("SELECT STAMP FROM TRANSITS WHERE PLATE='P1'").getStringField(0);
    }
    ASSERT_FALSE(stamp.empty());
    ASSERT_TRUE(db.Exec("INSERT INTO Transits (PlateOCR, TransitLane, TransitPlace, TransitTime) VALUES "
                        "('P1', 'GATE 1', 3, CAST(? AS timestamp(3)) + interval '0.7 second')",
                        {SqlParam::Text(stamp)}));
    // The same plate elsewhere is another transit.
    ASSERT_TRUE(db.Exec("INSERT INTO Transits (PlateOCR, TransitLane, TransitPlace, TransitTime) VALUES "
                        "('P2', 'GATE 9', 3, CAST(? AS timestamp(3)))",
                        {SqlParam::Text(StampIn(-1.0 - 2 / 3600.0))}));
    DBThread w(Config(dir.path()));
    w.RunCycle();
    EXPECT_EQ(db.Column("SELECT PlateOCR || '@' || TransitLane FROM Transits ORDER BY PlateOCR, TransitLane"),
              (std::vector<std::string>{"P0@GATE 1", "P1@GATE 1", "P2@GATE 1", "P2@GATE 9"}));
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=1"), 3);
}

// A stop ends the batch after the insert in hand; what was inserted is marked.
TEST_F(UplinkCycle, AStopEndsTheBatchAndKeepsItsMarks)
{
    AddPending(20);
    DBThread w(Config(dir.path()));
    w.SetStepHook([&w](const std::string& step, int n) {
        if (step == "uploaded" && n == 5) w.RequestStop();
    });
    w.RunCycle();
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM Transits"), 5);
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=1"), 5);
}

// A journal that is not there is not made, and nothing is read.
TEST_F(UplinkCycle, AMissingJournalIsNeverCreated)
{
    ProgramFolder empty(false);
    ASSERT_TRUE(db.Exec("INSERT INTO Platelist (Plate, Blacklist, IDBadge) VALUES ('AB1', 0, 1)"));
    DBThread w(Config(empty.path()));
    testing::internal::CaptureStdout();
    w.RunCycle();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("local db not found\n"), std::string::npos);
    EXPECT_FALSE(synctest::Exists(empty.Journal()));
}

} // namespace
