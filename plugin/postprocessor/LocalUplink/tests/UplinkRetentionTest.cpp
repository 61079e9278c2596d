/*
 * Checks which old rows and picture files one uplink cycle removes, on the server and in the local
 * journal. The configuration from Config keeps 5 days for site 3, so tests place rows one hour
 * either side of the limit: -121 hours is past it and -119 is within it. Server rows are seeded
 * through the fixture's helpers, a worker runs one cycle on the test's own thread, and the tables
 * and the disk are then compared with what should be left. Pictures are real files in a temporary
 * program folder, so their removal can be seen directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "DeliveryHolds.h"
#include "UplinkTestSupport.h"

namespace {

using localuplink::DBThread;
using synctest::Exists;
using synctest::ProgramFolder;
using synctest::SiteDb;
using uplinktest::Config;
using uplinktest::StampIn;

class UplinkRetention : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        ASSERT_TRUE(db.ok()) << "cannot reach " << db.name();
        db.Clear();
    }
    // Leaves Syncro out of the INSERT, so the column takes its default; the delivery test uses
    // this form for its OLDNULL row. Negative hours lie in the past.
    void Transit(const std::string& plate, double hours, int site, const std::string& image)
    {
        ASSERT_TRUE(db.Exec("INSERT INTO Transits (PlateOCR, TransitPlace, TransitTime, ImageFile) VALUES "
                            "(?, ?, CAST(? AS timestamp(3)), ?)",
                            {SqlParam::Text(plate), SqlParam::Int(site), SqlParam::Text(StampIn(hours)),
                             SqlParam::Text(image)}));
    }
    void Transit(const std::string& plate, double hours, int site, const std::string& image, int syncro)
    {
        ASSERT_TRUE(db.Exec("INSERT INTO Transits (PlateOCR, TransitPlace, TransitTime, ImageFile, Syncro) VALUES "
                            "(?, ?, CAST(? AS timestamp(3)), ?, ?)",
                            {SqlParam::Text(plate), SqlParam::Int(site), SqlParam::Text(StampIn(hours)),
                             SqlParam::Text(image), SqlParam::Int(syncro)}));
    }
    // The stamp is taken from the clock at this call, so it can differ by a second from that of a
    // Transit call made for the same plate.
    void Image(const std::string& plate, double hours, int site, const std::string& path)
    {
        ASSERT_TRUE(db.Exec("INSERT INTO Images (Plate, IDSite, TimeOCR, ImgPath) VALUES "
                            "(?, ?, CAST(? AS timestamp(3)), ?)",
                            {SqlParam::Text(plate), SqlParam::Int(site), SqlParam::Text(StampIn(hours)),
                             SqlParam::Text(path)}));
    }

    ProgramFolder dir;
    SiteDb db{uplinktest::UplinkDbName()};
};

// 5 days: this site's rows older than 120 hours go with their picture files; another
// site's rows, a symlink and a file that is no picture are never touched.
TEST_F(UplinkRetention, OldRowsOfThisSiteGoWithTheirPictures)
{
    const std::string old1 = dir.Write("img/old1.jpg");
    const std::string old2 = dir.Write("img/old2.jpg");
    const std::string fresh = dir.Write("img/fresh.jpg");
    const std::string other = dir.Write("img/other.jpg");
    const std::string text = dir.Write("img/old.txt");
    const std::string target = dir.Write("keep/target.jpg");
    // No transit names this file, just an Images row, so its removal shows that ImgPath is
    // followed as well as ImageFile.
    const std::string scene = dir.Write("img/scene.jpg");
    // The link has a picture's name and sits among the pictures, yet both it and its target must
    // survive, although the row LINK itself is purged.
    ASSERT_EQ(symlink(target.c_str(), dir.File("img/link.jpg").c_str()), 0);
    Transit("OLD1", -121, 3, old1);
    Transit("OLD2", -200, 3, "C:\\img\\old2.jpg");   // the Windows form, under the program folder
    Transit("LINK", -121, 3, dir.File("img/link.jpg"));
    Transit("TEXT", -121, 3, text);
    // The file was never written: a missing picture must not keep its row from being purged.
    Transit("GONE", -121, 3, dir.File("img/missing.jpg"));
    Transit("FRESH", -119, 3, fresh);
    Transit("OTHER", -300, 4, other);
    Image("OLD1", -121, 3, scene);
    Image("FRESH", -119, 3, fresh);
    Image("OTHER", -300, 4, other);

    DBThread w(Config(dir.path()));
    testing::internal::CaptureStdout();
    w.RunCycle();
    const std::string out = testing::internal::GetCapturedStdout();

    // LINK, TEXT and GONE are absent here: a row goes by its age and site even when its file is
    // left alone or does not exist.
    EXPECT_EQ(db.Column("SELECT PlateOCR FROM Transits ORDER BY PlateOCR"), (std::vector<std::string>{"FRESH", "OTHER"}));
    EXPECT_EQ(db.Column("SELECT Plate FROM Images ORDER BY Plate"), (std::vector<std::string>{"FRESH", "OTHER"}));
    EXPECT_FALSE(Exists(old1));
    EXPECT_FALSE(Exists(old2));
    EXPECT_FALSE(Exists(scene));
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(text));
    EXPECT_TRUE(Exists(dir.File("img/link.jpg")));
    EXPECT_TRUE(Exists(target));
    // The line is expected for a file that does not exist, so it reports an attempt and does not
    // prove a deletion.
    EXPECT_NE(out.find("Cancello immagine " + dir.File("img/missing.jpg") + "\n"), std::string::npos);
    EXPECT_NE(out.find("Rilevata immagine\n"), std::string::npos);
}

// A running delivery processor of the site (the remote mirror waits for Syncro 0, the
// transit server for anything below 2) keeps the old rows it has not delivered, with their
// pictures and Images rows; delivered rows, NULL ones and fresh ones fare as without it.
TEST_F(UplinkRetention, OldRowsAwaitingADeliveryProcessorStay)
{
    struct Case {
        const char* name;
        int holdBelow;   // 0: no delivery processor runs
        std::vector<std::string> transitsLeft;
    };
    // A hold below N keeps old rows whose Syncro is less than N. With 2, OLD0 and OLD1 stay (0 <
    // 2, 1 < 2) and OLD2 goes (2 < 2 is false); OLDNULL goes in every case. With holds of 1 and 2
    // together the wider one decides. The plates are listed alphabetically to match the ORDER BY
    // of the checks.
    const Case cases[] = {
        {"nothing delivers", 0, {"FRESH0", "OTHER0"}},
        {"remote mirror", 1, {"FRESH0", "OLD0", "OTHER0"}},
        {"transit server", 2, {"FRESH0", "OLD0", "OLD1", "OTHER0"}},
        {"both", 1, {"FRESH0", "OLD0", "OLD1", "OTHER0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case must clear the rows of the previous one
        // itself, and the pictures are written anew because the last cycle may have deleted them.
        db.Clear();
        std::map<std::string, std::string> pictures;
        for (const char* plate : {"OLD0", "OLD1", "OLD2", "OLDNULL"}) pictures[plate] = dir.Write(std::string("img/") + plate + ".jpg");
        Transit("OLD0", -121, 3, pictures["OLD0"], 0);
        Transit("OLD1", -121, 3, pictures["OLD1"], 1);
        Transit("OLD2", -121, 3, pictures["OLD2"], 2);
        Transit("OLDNULL", -121, 3, pictures["OLDNULL"]);
        Transit("FRESH0", -119, 3, "", 0);
        Transit("OTHER0", -121, 4, "", 0);   // another site is never this site's to purge
        // The images of a transit carry its plate and its time.
        ASSERT_TRUE(db.Exec("INSERT INTO Images (Plate, IDSite, TimeOCR, ImgPath) SELECT PlateOCR, 3, TransitTime, "
                            "'' FROM Transits WHERE TransitPlace = 3 AND PlateOCR LIKE 'OLD%'"));

        // The holds are local to the loop body and end with it, so one case's hold does not reach
        // the next.
        std::unique_ptr<DeliveryHold> hold, second;
        if (c.holdBelow > 0) hold = std::make_unique<DeliveryHold>(3, c.holdBelow);
        if (std::string(c.name) == "both") second = std::make_unique<DeliveryHold>(3, 2);
        // Were holds not told apart by site, this one would keep OLD0 and OLD1 even in the case
        // where nothing delivers.
        std::unique_ptr<DeliveryHold> elsewhere = std::make_unique<DeliveryHold>(4, 2);   // not this site's
        DBThread w(Config(dir.path()));
        testing::internal::CaptureStdout();
        w.RunCycle();
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(db.Column("SELECT PlateOCR FROM Transits ORDER BY PlateOCR"), c.transitsLeft);
        // Images rows were made for the OLD plates alone, so FRESH0 and OTHER0 are left out of the
        // expected list.
        std::vector<std::string> imagesLeft;
        for (const std::string& plate : c.transitsLeft)
            if (plate.rfind("OLD", 0) == 0) imagesLeft.push_back(plate);
        EXPECT_EQ(db.Column("SELECT Plate FROM Images ORDER BY Plate"), imagesLeft);
        // A picture must exist exactly when its transit is still there, which catches both a file
        // deleted too early and one left behind.
        for (const auto& [plate, picture] : pictures) {
            const bool kept = std::find(c.transitsLeft.begin(), c.transitsLeft.end(), plate) != c.transitsLeft.end();
            EXPECT_EQ(Exists(picture), kept) << plate;
        }
    }
    // Every hold has been destroyed by now, so nothing may still be awaited for site 3.
    EXPECT_EQ(DeliveryHold::AwaitedBelow(3), 0);
}

// The journal keeps every row that has not reached the server, however old.
TEST_F(UplinkRetention, TheJournalDropsOnlyOldRowsAlreadySent)
{
    {
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        synctest::AddJournalTransit(j, "SENT_OLD", StampIn(-121), 1);
        // The time is written with dots, as in 12.30.00, and must be judged as old as the row
        // before it.
        synctest::AddJournalTransit(j, "SENT_OLD_DOTS", StampIn(-121, '.'), 1);
        synctest::AddJournalTransit(j, "SENT_NEW", StampIn(-119), 1);
        // At 500 hours this is the oldest row, far past the 120 hour limit, and it stays purely
        // because its SYNCRO is 0.
        synctest::AddJournalTransit(j, "UNSENT_OLD", StampIn(-500), 0);
    }
    // No server: the journal's retention still runs.
    DBThread w(Config(dir.path(), "::1"));
    w.RunCycle();
    CppSQLite3DB j;
    j.open(dir.Journal(), false);
    std::vector<std::string> left;
    for (CppSQLite3Query q = j.execQuery("SELECT PLATE FROM TRANSITS ORDER BY PLATE"); !q.eof(); q.nextRow())
        left.push_back(q.getStringField(0));
    EXPECT_EQ(left, (std::vector<std::string>{"SENT_NEW", "UNSENT_OLD"}));
}

} // namespace
