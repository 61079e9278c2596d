#include <gtest/gtest.h>

#include <unistd.h>

#include "MirrorTestSupport.h"

namespace {

using mirrortest::AddSiteTransit;
using mirrortest::Config;
using remotemirror::DBThread;
using synctest::Exists;
using synctest::ProgramFolder;
using synctest::SiteDb;

class MirrorTransits : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        ASSERT_TRUE(site.ok() && remote.ok());
        site.Clear();
        remote.Clear();
        ASSERT_EQ(mkdir(dir.File("remimg").c_str(), 0755), 0);
    }
    void TearDown() override
    {
        if (remote.ok()) {
            remote.Exec("DROP TRIGGER IF EXISTS refuse_alarm ON Alarms");
            remote.Exec("DROP FUNCTION IF EXISTS refuse_alarm()");
        }
    }
    void Pass(const remotemirror::MirrorConfig& config)
    {
        DBThread w(config);
        testing::internal::CaptureStderr();
        w.TransitPass();
        testing::internal::GetCapturedStderr();
    }

    ProgramFolder dir{false};
    SiteDb site{mirrortest::SiteDbName()};
    SiteDb remote{mirrortest::RemoteDbName()};
};

// A transit of 1 March 2014 goes into the day folder 01_03_2014 of the remote folder
// ("C:\remimg\" is "remimg" under the program folder), its file name's case kept; the path
// is the remote row's ImageFile and its alarm's. Alarm 0 gives no remote alarm, alarm 2 one
// of Type 2, Ack 0, ToPrint 1. The site keeps no Syncro 1 row and no alarm afterwards.
TEST_F(MirrorTransits, DayFolderAlarmsAndTheSiteCleared)
{
    const std::string image = dir.Write("img/ab12.jpg", "AB12 picture");
    dir.Write("img/Cd34.JPG", "CD34 picture");
    AddSiteTransit(site, "AB12", "2014-03-01 10:20:30.456", image, 2);
    AddSiteTransit(site, "CD34", "2014-03-02 23:59:59", "C:\\img\\Cd34.JPG", 0, "GATE 2", 4);
    ASSERT_TRUE(site.Exec("INSERT INTO Alarms (Plate, Type) VALUES ('AB12', 2)"));
    Pass(Config(dir.path()));

    const std::string day1 = dir.File("remimg/01_03_2014/ab12.jpg");
    const std::string day2 = dir.File("remimg/02_03_2014/Cd34.JPG");
    EXPECT_EQ(remote.Rows("SELECT IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, RadarTime, "
                          "RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note FROM Transits "
                          "ORDER BY PlateOCR",
                          14),
              (std::vector<std::string>{
                  "-1|AB12|" + day1 + "|GATE 1|3|2014-03-01 10:20:30|2|2014-03-01 10:20:30|0|0|0|127.0.0.1|1| ",
                  "-1|CD34|" + day2 + "|GATE 2|4|2014-03-02 23:59:59|0|2014-03-02 23:59:59|0|0|0|127.0.0.1|1| "}));
    EXPECT_EQ(remote.Rows("SELECT IDPlace, Plate, Date, Type, Ack, Speed, SpeedLimit, IPMachine, ImageFile, ToPrint "
                          "FROM Alarms",
                          10),
              (std::vector<std::string>{"3|AB12|2014-03-01 10:20:30|2|0|0|0|127.0.0.1|" + day1 + "|1"}));
    EXPECT_EQ(synctest::ReadAll(day1), "AB12 picture");
    EXPECT_EQ(synctest::ReadAll(day2), "CD34 picture");
    EXPECT_TRUE(Exists(image));   // not removed without the setting
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM Transits"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM Alarms"), 0);
}

// Local pictures go only after a good copy, and only plain picture files are copied.
TEST_F(MirrorTransits, LocalPicturesRemovedOnlyAfterAGoodCopy)
{
    const std::string good = dir.Write("img/good.jpg");
    const std::string target = dir.Write("keep/target.jpg", "secret");
    ASSERT_EQ(symlink(target.c_str(), dir.File("img/link.jpg").c_str()), 0);
    const std::string text = dir.Write("img/notes.txt");
    AddSiteTransit(site, "GOOD", "2014-03-01 10:00:00", good);
    AddSiteTransit(site, "LINK", "2014-03-01 10:00:01", dir.File("img/link.jpg"));
    AddSiteTransit(site, "TEXT", "2014-03-01 10:00:02", text);
    AddSiteTransit(site, "DOTS", "2014-03-01 10:00:03", "img/..");
    remotemirror::MirrorConfig c = Config(dir.path());
    c.removeLocalImages = true;
    Pass(c);
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM Transits"), 4);
    EXPECT_FALSE(Exists(good));
    EXPECT_TRUE(Exists(dir.File("remimg/01_03_2014/good.jpg")));
    EXPECT_FALSE(Exists(dir.File("remimg/01_03_2014/link.jpg")));
    EXPECT_TRUE(Exists(dir.File("img/link.jpg")));
    EXPECT_EQ(synctest::ReadAll(target), "secret");
    EXPECT_TRUE(Exists(text));
    EXPECT_FALSE(Exists(dir.File("remimg/01_03_2014/notes.txt")));
}

// A remote folder that is not there is never made (an unmounted share must not fill the
// local disk): the rows are copied, the pictures stay where they are.
TEST_F(MirrorTransits, AMissingRemoteFolderIsNeverCreated)
{
    const std::string image = dir.Write("img/ab12.jpg");
    AddSiteTransit(site, "AB12", "2014-03-01 10:00:00", image);
    remotemirror::MirrorConfig c = Config(dir.path());
    c.remoteFolder = "C:\\share\\remimg";
    c.removeLocalImages = true;
    Pass(c);
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM Transits"), 1);
    EXPECT_FALSE(Exists(dir.File("share")));
    EXPECT_TRUE(Exists(image));
}

// A transit and its alarm arrive together or not at all: a refused alarm leaves the
// transit pending on the site; once the alarm is accepted both arrive, once.
TEST_F(MirrorTransits, TransitAndAlarmArriveTogether)
{
    AddSiteTransit(site, "AB12", "2014-03-01 10:00:00", "", 4);
    AddSiteTransit(site, "CD34", "2014-03-01 10:00:01", "", 1);
    ASSERT_TRUE(remote.Exec("CREATE FUNCTION refuse_alarm() RETURNS trigger AS $$ BEGIN "
                            "IF NEW.Plate = 'CD34' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                            "LANGUAGE plpgsql"));
    ASSERT_TRUE(remote.Exec("CREATE TRIGGER refuse_alarm BEFORE INSERT ON Alarms FOR EACH ROW EXECUTE FUNCTION "
                            "refuse_alarm()"));
    Pass(Config(dir.path()));
    EXPECT_EQ(remote.Column("SELECT PlateOCR FROM Transits"), (std::vector<std::string>{"AB12"}));
    EXPECT_EQ(remote.Column("SELECT Plate FROM Alarms"), (std::vector<std::string>{"AB12"}));
    EXPECT_EQ(site.Column("SELECT PlateOCR || ':' || Syncro FROM Transits"), (std::vector<std::string>{"CD34:0"}));

    ASSERT_TRUE(remote.Exec("DROP TRIGGER refuse_alarm ON Alarms"));
    Pass(Config(dir.path()));
    EXPECT_EQ(remote.Column("SELECT PlateOCR FROM Transits ORDER BY PlateOCR"),
              (std::vector<std::string>{"AB12", "CD34"}));
    EXPECT_EQ(remote.Column("SELECT Plate || ':' || Type FROM Alarms ORDER BY Plate"),
              (std::vector<std::string>{"AB12:4", "CD34:1"}));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM Transits"), 0);
}

// A transit the remote already holds (the answer to its copy was lost, or its mark) is
// marked and cleared without a second copy.
TEST_F(MirrorTransits, ATransitAlreadyOnTheRemoteIsNotCopiedAgain)
{
    AddSiteTransit(site, "AB12", "2014-03-01 10:00:00.250", "", 2);
    AddSiteTransit(site, "AB12", "2014-03-01 10:00:05", "", 2);
    AddSiteTransit(remote, "AB12", "2014-03-01 10:00:00", "", 2);
    Pass(Config(dir.path()));
    EXPECT_EQ(remote.Column("SELECT TransitTime FROM Transits ORDER BY TransitTime"),
              (std::vector<std::string>{"2014-03-01 10:00:00", "2014-03-01 10:00:05"}));
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM Alarms"), 1);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM Transits"), 0);
}

// An unreachable remote: the pass only disconnects; nothing on the site changes.
TEST_F(MirrorTransits, AnUnreachableRemoteChangesNothing)
{
    AddSiteTransit(site, "AB12", "2014-03-01 10:00:00", "", 2);
    ASSERT_TRUE(site.Exec("INSERT INTO Alarms (Plate, Type) VALUES ('AB12', 2)"));
    remotemirror::MirrorConfig c = Config(dir.path());
    c.remoteServer = "127.0.0.1,1433;Port=1";   // a server value, brace-quoted: unreachable
    Pass(c);
    EXPECT_EQ(site.Column("SELECT PlateOCR || ':' || Syncro FROM Transits"), (std::vector<std::string>{"AB12:0"}));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM Alarms"), 1);
}

} // namespace
