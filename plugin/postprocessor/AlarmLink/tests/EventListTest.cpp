// The event list workbook in "<program>/AlarmLink": rows read through FreeXL from workbooks
// that python3-xlwt writes, a new list only where there is none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "EventList.h"
#include "OpenSslCli.h"
#include "platform/Paths.h"
#include "platform/XlsReader.h"
#include "DorvTestPaths.h"

using namespace alarmlink;

namespace {

// In the JSON text a null stands for a cell without a value and a bare number for a numeric cell,
// which is how the cases mix cell types.
int MakeXls(const std::string& path, const std::string& rowsJson)
{
    return vaulttest::TempDir::Run(
        {"/usr/bin/python3", std::string(DORV_SOURCE_DIR) + "/scripts/make-xls.py", path, rowsJson}, "", "");
}

// A program folder with the build's template.
struct ProgramTree {
    vaulttest::TempDir dir;
    // Only the template folder is made. The AlarmLink folder is left out so that a case can also
    // test a program that has never had one.
    ProgramTree()
    {
        MakeDirs(dir / "templ");
        MakeXls(dir / "templ/alarmlink.xls", R"([["KEYWORD","ALARMID","BOOKMARK","CAMERAIP"]])");
    }
    // Only builds the path; a case that writes its own list has to make the folder first.
    std::string List(const std::string& name = "alarmlink.xls") const { return dir / ("AlarmLink/" + name); }
};

} // namespace

TEST(AlarmLinkEventList, RowsOfTheFirstSheet)
{
    ProgramTree p;
    MakeDirs(p.dir / "AlarmLink");
    ASSERT_EQ(MakeXls(p.List(), R"([["KEYWORD","ALARMID","BOOKMARK","CAMERAIP"],
        ["GATE",12,"north gate","10.0.0.7"],
        ["gate",-7.9,null,"10.0.0.8"],
        [42,null,"numbers",3]])"),
              0);
    const auto rows = LoadEventList(p.dir.path(), "alarmlink.xls");
    // Four sheet rows give three entries, as the title row is not one of them. The check is fatal
    // because the rows are indexed below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].keyword, "GATE");
    EXPECT_EQ(rows[0].alarmId, 12);
    EXPECT_EQ(rows[0].bookmark, "north gate");
    EXPECT_EQ(rows[0].cameraAddress, "10.0.0.7");
    EXPECT_EQ(rows[1].alarmId, -7);   // truncated towards zero
    EXPECT_EQ(rows[1].bookmark, "");
    EXPECT_EQ(rows[2].keyword, "");   // a number where text belongs: empty
    // An alarm cell without a value reads as 0, and the row is still kept.
    EXPECT_EQ(rows[2].alarmId, 0);
    EXPECT_EQ(rows[2].cameraAddress, "");
}

TEST(AlarmLinkEventList, TooFewRowsOrColumnsGiveNoList)
{
    ProgramTree p;
    MakeDirs(p.dir / "AlarmLink");
    ASSERT_EQ(MakeXls(p.List(), R"([["KEYWORD","ALARMID","BOOKMARK","CAMERAIP"]])"), 0);
    EXPECT_TRUE(LoadEventList(p.dir.path(), "alarmlink.xls").empty());
    // This sheet has a data row, so the missing fourth column alone is the reason for the empty
    // result.
    ASSERT_EQ(MakeXls(p.List("three.xls"), R"([["KEYWORD","ALARMID","BOOKMARK"],["GATE",1,"b"]])"), 0);
    EXPECT_TRUE(LoadEventList(p.dir.path(), "three.xls").empty());
}

TEST(AlarmLinkEventList, ANewListIsMadeOnlyWhereThereIsNone)
{
    ProgramTree p;
    // The first load returns nothing but leaves a list behind, creating the folder on the way.
    EXPECT_TRUE(LoadEventList(p.dir.path(), "alarmlink.xls").empty());
    ASSERT_TRUE(FileExists(p.List()));
    XlsSheet sheet;
    ASSERT_TRUE(ReadFirstXlsSheet(p.List(), sheet));
    // The new list holds the title row alone, with its fourth title at index 3.
    ASSERT_EQ(sheet.rows, 1u);
    EXPECT_EQ(sheet.cells[0][3].text, "CAMERAIP");

    // A damaged workbook is the user's: left byte for byte as it was.
    vaulttest::WriteAll(p.List("mine.xls"), "my own list, not a workbook");
    EXPECT_TRUE(LoadEventList(p.dir.path(), "mine.xls").empty());
    std::ifstream in(p.List("mine.xls"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "my own list, not a workbook");
}

TEST(AlarmLinkEventList, NamesOutsideTheFolderCountAsMissing)
{
    ProgramTree p;
    // A valid workbook with a matching row: if the name were followed out of the folder, the
    // result would not be empty.
    MakeXls(p.dir / "outside.xls", R"([["KEYWORD","ALARMID","BOOKMARK","CAMERAIP"],["GATE",1,"b","c"]])");
    // A step to the parent, an absolute path, a subfolder, the parent itself, a backslash and an
    // empty name are all refused by IsPlainName.
    for (const char* name : {"../outside.xls", "/tmp/x.xls", "sub/x.xls", "..", "a\\b.xls", ""}) {
        EXPECT_TRUE(LoadEventList(p.dir.path(), name).empty()) << name;
        EXPECT_FALSE(IsPlainName(name)) << name;
    }
    // The refused name sub/x.xls must not have created its folder either.
    EXPECT_FALSE(FileExists(p.dir / "AlarmLink/sub"));
    // A space is allowed in a plain name.
    EXPECT_TRUE(IsPlainName("list 2.xls"));
}
