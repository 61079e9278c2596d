// The transit server's queries against PostgreSQL through the ODBC driver manager.
#include <gtest/gtest.h>

#include <string>

#include "DbSettings.h"
#include "HangUpServer.h"
#include "TransitDatabase.h"
#include "TransitTimes.h"
#include "VaultTestSupport.h"

using namespace vaulttest;

namespace {
// Builds the string with MakeDbSettings, so the tests connect through the same code whose output
// DbSettingsTest checks.
std::string SiteConnectionString()
{
    return MakeDbSettings(SiteServer(), VaultDbName(), TestEnv("DORV_TEST_DB_USER"),
                          TestEnv("DORV_TEST_DB_PASSWORD"))
        .connectionString;
}

// Each test gets its own connection. Rows are written and checked through SiteRows, separately
// from the TransitDatabase under test.
class TransitDatabaseDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        rows = std::make_unique<SiteRows>();
        ASSERT_TRUE(rows->ok());
        // Several tests compare whole lists, so rows left from an earlier run must be gone before
        // anything is added.
        rows->Clear();
        ASSERT_EQ(db.Connect(SiteConnectionString(), VaultDbName()), 1);
    }
    void TearDown() override
    {
        // The pointer is null if SetUp stopped before creating the rows.
        if (rows) rows->Clear();
    }
    std::unique_ptr<SiteRows> rows;
    TransitDatabase db;
};
}

TEST(DbSettingsTest, ConnectionStringTable)
{
    // Plain values are written bare. One with a semicolon or a brace is wrapped in braces, and a
    // closing brace inside it is doubled, so D{b} becomes {D{b}}}. Left bare, the semicolon in the
    // second password would end the value and the rest would be read as another Server setting.
    struct Case {
        const char* server;
        const char* name;
        const char* user;
        const char* password;
        const char* expected;
    } cases[] = {
        {"10.0.0.5", "DorvSQL", "sa", "secret",
         "Driver={SQL Server};Server=10.0.0.5;Trusted_Connection=no;Database=DorvSQL;Uid=sa;Pwd=secret;"},
        {"host\\SQLEXPRESS", "Db", "u", "p;Server=evil",
         "Driver={SQL Server};Server=host\\SQLEXPRESS;Trusted_Connection=no;Database=Db;Uid=u;Pwd={p;Server=evil};"},
        {"h", "D{b}", "u", "", "Driver={SQL Server};Server=h;Trusted_Connection=no;Database={D{b}}};Uid=u;Pwd=;"},
    };
    for (const Case& c : cases) {
        const DbSettings s = MakeDbSettings(c.server, c.name, c.user, c.password);
        EXPECT_EQ(s.connectionString, c.expected);
        // The name is handed back exactly as given, without the quoting used inside the connection
        // string.
        EXPECT_EQ(s.name, c.name);
    }
}

// The only row has status 2, so the table is not empty and the result depends on the status
// filter.
TEST_F(TransitDatabaseDb, NoPendingRowsGiveAnEmptyListAndIdMaxZero)
{
    rows->AddTransit("VT1", "2026-03-05 08:07:06.045", "/a.jpg", 2);
    std::vector<TransitRecord> list;
    EXPECT_EQ(db.LoadPendingTransits(list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(TransitDatabaseDb, PendingRowsComeInIdOrderWithEveryField)
{
    // Id 12 is inserted first, so the order 7, 9, 12 can only come from sorting by id. The blanks
    // after the plate test the trimming.
    rows->AddTransit("VT12  ", "2026-03-05 08:07:06.045", "/img/c.jpg", 1, 12, "Town C", "Addr C", "Lane C", 5);
    rows->AddTransit("VT7", "2026-03-05 08:07:06", "/img/a.jpg", 0, 7);
    rows->AddTransit("VT10", "2026-03-05 08:07:07.000", "/img/x.jpg", 2, 10);
    // An empty time is stored as NULL, which the last check of this test relies on.
    rows->AddTransit("VT9", "", "/img/b.jpg", 0, 9);
    std::vector<TransitRecord> list;
    // The return value is the highest id in the list. The served row with id 10 is not part of it.
    EXPECT_EQ(db.LoadPendingTransits(list), 12);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, 7);
    EXPECT_EQ(list[1].id, 9);
    EXPECT_EQ(list[2].id, 12);
    EXPECT_EQ(list[2].plate, "VT12");   // trailing blanks stripped
    EXPECT_EQ(list[2].imageFile, "/img/c.jpg");
    EXPECT_EQ(list[2].town, "Town C");
    EXPECT_EQ(list[2].address, "Addr C");
    EXPECT_EQ(list[2].lane, "Lane C");
    EXPECT_EQ(list[2].placeId, 5);
    EXPECT_EQ(FormatMillisTime(list[2].transitTime), "05-03-2026 08:07:06.045");
    EXPECT_EQ(FormatMillisTime(list[2].redTime), "05-03-2026 08:07:06.045");
    EXPECT_EQ(FormatMillisTime(list[0].transitTime), "05-03-2026 08:07:06.000");   // no fraction printed
    EXPECT_FALSE(list[1].transitTime.IsValid());                                  // NULL stays invalid
}

// An overlong text is shortened and the row still loaded, neither skipped nor an error. Of the
// 1000 characters the first 999 remain.
TEST_F(TransitDatabaseDb, LongTextsAreCutAtTheirBuffers)
{
    const std::string path = "/" + std::string(999, 'p');   // 1000 characters: one too many for the buffer
    rows->AddTransit("VTLONG", "2026-03-05 08:07:06.045", path);
    std::vector<TransitRecord> list;
    db.LoadPendingTransits(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].imageFile, path.substr(0, 999));
}

// A range ignores the status: the three rows inside it have statuses 2, 0 and 1, and all of them
// are returned.
TEST_F(TransitDatabaseDb, RangeIncludesBothBoundsAndAnInvertedRangeGivesNothing)
{
    // This row is one millisecond before the lower bound and VTe one after the upper, so any
    // rounding to seconds would show.
    rows->AddTransit("VTa", "2026-03-05 07:59:59.999", "/a", 2);
    const int first = rows->AddTransit("VTb", "2026-03-05 08:00:00.000", "/b", 2);
    rows->AddTransit("VTc", "2026-03-05 08:30:00.500", "/c", 0);
    const int last = rows->AddTransit("VTd", "2026-03-05 09:00:00.000", "/d", 1);
    rows->AddTransit("VTe", "2026-03-05 09:00:00.001", "/e", 0);
    const wxDateTime from(5, wxDateTime::Mar, 2026, 8, 0, 0), to(5, wxDateTime::Mar, 2026, 9, 0, 0);
    std::vector<TransitRecord> list;
    EXPECT_EQ(db.LoadTransitsInRange(list, from, to), last);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, first);
    EXPECT_EQ(list[0].plate, "VTb");
    EXPECT_EQ(list[2].plate, "VTd");

    std::vector<TransitRecord> none;
    // With the bounds swapped no row can match, and the result is 0 with an empty list, as when
    // nothing is pending.
    EXPECT_EQ(db.LoadTransitsInRange(none, to, from), 0);
    EXPECT_TRUE(none.empty());
}

// Images belong to a transit when plate and transit time both match. The flag then selects the
// list, 0 for OCR and 1 for scene, and the position gives the order within it.
TEST_F(TransitDatabaseDb, ImagesGoToTheirListsInPositionOrderForTheExactMillisecond)
{
    rows->AddTransit("VTIMG  ", "2026-03-05 08:07:06.045", "/main.jpg");
    rows->AddImage("/scene2.jpg", "VTIMG", "2026-03-05 08:07:06.045", "2026-03-05 08:07:07.100", 4, 1);
    rows->AddImage("/ocr2.jpg", "VTIMG", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.500", 2, 0);
    rows->AddImage("/scene1.jpg", "VTIMG", "2026-03-05 08:07:06.045", "2026-03-05 08:07:05.900", 3, 1);
    rows->AddImage("/ocr1.jpg", "VTIMG", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.040", 1, 0);
    // One millisecond away from the transit, so it must not be attached; the next image has the
    // right time but a longer plate with the same beginning. Position 0 would put either of them
    // first if it slipped in.
    rows->AddImage("/other-ms.jpg", "VTIMG", "2026-03-05 08:07:06.046", "2026-03-05 08:07:06.046", 0, 0);
    rows->AddImage("/other-plate.jpg", "VTIMG2", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.045", 0, 0);
    std::vector<TransitRecord> list;
    db.LoadPendingTransits(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].plate, "VTIMG");
    // Works from the plate and time already in the record, so the transit has to be loaded first.
    // The plate was trimmed by then, and the images must still be found.
    db.LoadImages(list[0]);
    ASSERT_EQ(list[0].ocrImages.size(), 2u);
    ASSERT_EQ(list[0].sceneImages.size(), 2u);
    EXPECT_EQ(list[0].ocrImages[0].path, "/ocr1.jpg");
    EXPECT_EQ(list[0].ocrImages[1].path, "/ocr2.jpg");
    EXPECT_EQ(list[0].sceneImages[0].path, "/scene1.jpg");
    EXPECT_EQ(list[0].sceneImages[1].path, "/scene2.jpg");
    const TransitImage& i = list[0].ocrImages[0];
    // The image's own time, .040, is kept apart from the time of its transit, .045, which appears
    // as ocrTime.
    EXPECT_EQ(FormatMillisTime(i.imageTime), "05-03-2026 08:07:06.040");
    EXPECT_EQ(FormatMillisTime(i.ocrTime), "05-03-2026 08:07:06.045");
    EXPECT_EQ(i.plate, "VTIMG");
    EXPECT_EQ(i.redDelta, 10);
    EXPECT_EQ(i.yellowDelta, -1);
    EXPECT_EQ(i.siteId, 3);
    EXPECT_EQ(i.position, 1);
    EXPECT_EQ(i.sceneFlag, 0);
    EXPECT_EQ(list[0].sceneImages[0].sceneFlag, 1);
}

// A list too long for one statement has to be split without losing ids or touching others: the row
// with status 1 is not in the list and must keep it.
TEST_F(TransitDatabaseDb, MarkingTouchesExactlyTheGivenIds)
{
    const int a = rows->AddTransit("VTa", "2026-03-05 08:00:00.000", "/a");
    const int b = rows->AddTransit("VTb", "2026-03-05 08:00:01.000", "/b", 1);
    const int c = rows->AddTransit("VTc", "2026-03-05 08:00:02.000", "/c");
    std::vector<int> ids = {a, c};
    // These ids match no row of this test, and the call still returns 1, so the result does not
    // depend on every id being found.
    for (int i = 0; i < 450; ++i) ids.push_back(100000 + i);   // more than one statement's worth
    EXPECT_EQ(db.MarkTransitsServed(ids), 1);
    const std::map<int, int> s = rows->Syncro();
    EXPECT_EQ(s.at(a), 2);
    EXPECT_EQ(s.at(b), 1);
    EXPECT_EQ(s.at(c), 2);
}

// Both calls return 0 after Disconnect, with the list left empty and the row still pending.
TEST_F(TransitDatabaseDb, WithoutAConnectionNothingIsReadOrMarked)
{
    const int a = rows->AddTransit("VTa", "2026-03-05 08:00:00.000", "/a");
    db.Disconnect();
    std::vector<TransitRecord> list;
    EXPECT_EQ(db.LoadPendingTransits(list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(db.MarkTransitsServed({a}), 0);
    // Checked through SiteRows, which does not depend on the connection closed above.
    EXPECT_EQ(rows->Syncro().at(a), 0);
}

// A failed Connect must leave the object in a usable state: it reports that it is not connected,
// and loading still returns normally.
TEST(TransitDatabaseUnreachable, ConnectFailsAgainstAServerThatHangsUp)
{
    DORV_REQUIRE_TEST_DB();
    HangUpServer server(std::atoi(TestEnv("DORV_TEST_DB_PORT", "5432").c_str()));
    ASSERT_FALSE(server.address().empty());
    TransitDatabase db;
    const DbSettings s = MakeDbSettings(server.address() + ",1433", VaultDbName(), "u", "p");
    EXPECT_EQ(db.Connect(s.connectionString, s.name), 0);
    EXPECT_FALSE(db.IsConnected());
    std::vector<TransitRecord> list;
    // The same 0 is returned when nothing is pending, so a caller that needs to tell the two apart
    // has to ask IsConnected.
    EXPECT_EQ(db.LoadPendingTransits(list), 0);
}
