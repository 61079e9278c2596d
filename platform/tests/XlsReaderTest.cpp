// Workbooks written by python3-xlwt (the same script the build uses) read back through FreeXL.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "OpenSslCli.h"
#include "platform/XlsReader.h"
#include "DorvTestPaths.h"

using namespace vaulttest;

namespace {
// Writes a workbook at path from rows given as JSON, an array of arrays, and returns what Run
// reports, which is 0 on success.
int MakeXls(const std::string& path, const std::string& rowsJson)
{
    return TempDir::Run({"/usr/bin/python3", std::string(DORV_SOURCE_DIR) + "/scripts/make-xls.py", path, rowsJson},
                        "", "");
}
} // namespace

TEST(XlsReader, CellsOfTheFirstSheet)
{
    TempDir dir;
    ASSERT_EQ(MakeXls(dir / "a.xls", R"([["KEYWORD","ALARMID"],["gate \u00e8",12.9],[null,7]])"), 0);
    XlsSheet sheet;
    std::string error;
    ASSERT_TRUE(ReadFirstXlsSheet(dir / "a.xls", sheet, &error)) << error;
    // The heading row counts as a row like the others.
    EXPECT_EQ(sheet.rows, 3u);
    EXPECT_EQ(sheet.columns, 2u);
    EXPECT_EQ(sheet.cells[0][0].text, "KEYWORD");
    EXPECT_EQ(sheet.cells[1][0].kind, XlsCell::Kind::Text);
    EXPECT_EQ(sheet.cells[1][0].text, "gate \xc3\xa8");
    EXPECT_EQ(sheet.cells[1][1].kind, XlsCell::Kind::Number);
    EXPECT_DOUBLE_EQ(sheet.cells[1][1].number, 12.9);
    EXPECT_EQ(sheet.cells[2][0].kind, XlsCell::Kind::Empty);
    EXPECT_DOUBLE_EQ(sheet.cells[2][1].number, 7);
}

TEST(XlsReader, WhatIsNoWorkbookFails)
{
    TempDir dir;
    XlsSheet sheet;
    EXPECT_FALSE(ReadFirstXlsSheet(dir / "missing.xls", sheet));
    WriteAll(dir / "text.xls", "KEYWORD;ALARMID\n");
    std::string error;
    EXPECT_FALSE(ReadFirstXlsSheet(dir / "text.xls", sheet, &error));
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(MakeXls(dir / "b.xls", R"([["a"]])"), 0);
    std::string bytes;
    {
        std::ifstream in(dir / "b.xls", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first half still begins like a real workbook, so looking at the start of the file is not
    // enough to refuse it.
    WriteAll(dir / "cut.xls", bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(ReadFirstXlsSheet(dir / "cut.xls", sheet));
    // A failed read leaves no rows that could pass for content.
    EXPECT_EQ(sheet.rows, 0u);
}
