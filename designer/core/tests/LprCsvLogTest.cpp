/*
 * Checks the daily CSV log of plate reads, from the single line to the files on disk.
 * FormatLprLogLine builds a line from the time, the plate, the character height and the tagged
 * info text; WriteLPRLog puts such lines into a file named after lane and day, below LPR_Logs. The
 * times are passed in, so the day change can be tested without waiting for it.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "LprCsvLog.h"
#include "TempFolder.h"

namespace {
// wxDateTime counts months from 0, so March, given as 3, becomes 2.
wxDateTime At(int d, int m, int y, int hh, int mm, int ss)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(m - 1), y,
                      static_cast<wxDateTime::wxDateTime_t>(hh), static_cast<wxDateTime::wxDateTime_t>(mm),
                      static_cast<wxDateTime::wxDateTime_t>(ss));
}
// Closing tags carry a backslash. The elements are not in column order, so each must be found by
// its name; CID has no column at all.
const char* kReaderInfo =
    "<NUMROW>2<\\NUMROW><CID>380<\\CID><CLAB>I<\\CLAB><LISTTEMPL>IT1,IT2<\\LISTTEMPL>"
    "<BESTTEMPL>IT1<\\BESTTEMPL><FFBEST>4700<\\FFBEST><PERC>87<\\PERC><ORIG>IT2<\\ORIG><FFORIG>4650<\\FFORIG>";
}

TEST(LprCsvLog, LineFields)
{
    // The tail is everything after the time stamp. An element that is absent, misordered or not a
    // number gives the column's default, NORES, 0 or 1, but an empty element counts as found and
    // leaves its column empty.
    struct Case { const char* what; const char* plate; int hcar; const char* info; const char* tail; } cases[] = {
        {"no tags: defaults", "AB123CD", 24, "", "AB123CD;24;1;NORES;NORES;NORES;0;0;0;NORES"},
        {"plate reader info", "AB123CD", 24, kReaderInfo, "AB123CD;24;2;IT2;IT1;IT1,IT2;4650;4700;87;I"},
        {"negative height as given", "X1", -3, "<PERC>x9<\\PERC>", "X1;-3;1;NORES;NORES;NORES;0;0;0;NORES"},
        {"misordered element keeps default", "X1", 0, "<\\ORIG><ORIG>Z", "X1;0;1;NORES;NORES;NORES;0;0;0;NORES"},
        {"empty element is found", "X1", 0, "<CLAB><\\CLAB>", "X1;0;1;NORES;NORES;NORES;0;0;0;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxString("05-03-2024 07:08:09;") + c.tail,
                  FormatLprLogLine(At(5, 3, 2024, 7, 8, 9), c.plate, c.hcar, c.info)) << c.what;
}

TEST(LprCsvLog, HeaderOnlyOnCreationAndMidnightRollOver)
{
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    WriteLPRLog(tmp.path(), "Gate2", "AA111AA", 20, "", At(5, 3, 2024, 23, 59, 59));
    WriteLPRLog(tmp.path(), "Gate2", "BB222BB", 21, kReaderInfo, At(5, 3, 2024, 23, 59, 59));
    // Two seconds later, but on the next day, so the line opens a second file with its own header.
    WriteLPRLog(tmp.path(), "Gate2", "CC333CC", 22, "", At(6, 3, 2024, 0, 0, 1));

    const std::string day1 = ReadFile(tmp.path() + "/LPR_Logs/Gate2_05_03_2024.csv");
    EXPECT_EQ(std::string(kLprLogHeader) + "\n" +
                  "05-03-2024 23:59:59;AA111AA;20;1;NORES;NORES;NORES;0;0;0;NORES\n"
                  "05-03-2024 23:59:59;BB222BB;21;2;IT2;IT1;IT1,IT2;4650;4700;87;I\n",
              day1);
    const std::string day2 = ReadFile(tmp.path() + "/LPR_Logs/Gate2_06_03_2024.csv");
    EXPECT_EQ(std::string(kLprLogHeader) + "\n" + "06-03-2024 00:00:01;CC333CC;22;1;NORES;NORES;NORES;0;0;0;NORES\n",
              day2);
}

TEST(LprCsvLog, MovedFileIsCreatedAnewAndUnsafeNamesWriteNothing)
{
    TempFolder tmp;
    const wxDateTime t = At(1, 12, 2025, 10, 0, 0);
    WriteLPRLog(tmp.path(), "L1", "P1", 20, "", t);
    const std::string f = tmp.path() + "/LPR_Logs/L1_01_12_2025.csv";
    // With the file gone, the next write has to start a new one, header included, rather than
    // continue the old.
    std::filesystem::rename(f, tmp.path() + "/moved.csv");
    WriteLPRLog(tmp.path(), "L1", "P2", 20, "", t);
    EXPECT_EQ(std::string(kLprLogHeader) + "\n01-12-2025 10:00:00;P2;20;1;NORES;NORES;NORES;0;0;0;NORES\n",
              ReadFile(f));

    // A lane name that is empty or holds a path separator is refused, since it becomes part of the
    // file name.
    for (const char* bad : {"../escape", "a/b", ""}) {
        WriteLPRLog(tmp.path(), bad, "P", 1, "", t);
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/escape_01_12_2025.csv"));
    // Only the log of L1 may be in the folder; the moved file lies one level higher.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(tmp.path() + "/LPR_Logs"),
                               std::filesystem::directory_iterator()));
}
