/*
 * Drives a LocalTransitStore on a StoreFolder and checks what reaches the SQLite file and what the
 * plate look-up answers. Rows go in through Insert, which creates the file and its tables, and
 * LocalRows reads them back. List entries are put straight into the file by AddLocalListRow, so an
 * Insert has to come first. CheckPlateList then answers 0 for not found, 1 for a hit and 2 for a
 * list 0 entry whose end is past, missing or unreadable. The last test covers parsing and
 * formatting of stamps on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LocalTransitStore.h"
#include "StoreTestSupport.h"

namespace {

TransitRecord Transit(const char* plate)
{
    TransitRecord t;
    t.plate = wxString::FromUTF8(plate);
    t.laneName = wxString::FromUTF8("Gate ß");
    t.placeId = 5;
    t.imageFile = "/img/04_03_2013/x.jpg";
    t.direction = 1;
    // The 45 ms do not reach the table: the stored stamp is expected as 08:05:03.
    t.transitTime = wxDateTime(4, wxDateTime::Mar, 2013, 8, 5, 3, 45);
    t.countryId = 7;
    t.isoCountry = "IT";
    return t;
}

TEST(LocalTransitStore, CreatesTheFileWithBothTablesAndWritesUtf8Rows)
{
    StoreFolder dir;
    LocalTransitStore store(dir.path());
    EXPECT_EQ(store.Path(), dir.file());
    // After the record come lane id, alarm and syncro: 3, 4, 1 here must read back as laneId 3,
    // alarm 4 and syncro 1.
    store.Insert({LocalTransitRow{Transit("AB123CD"), 3, 4, 1}, LocalTransitRow{Transit("ŽŠ123"), 3, 0, 0}});
    CppSQLite3DB db;
    db.open(dir.file(), false);
    EXPECT_TRUE(db.tableExists("PLATELIST"));
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 2u);
    const LocalRow& r = rows[0];
    EXPECT_EQ(r.plate, "AB123CD");
    EXPECT_EQ(r.imgFile, "/img/04_03_2013/x.jpg");
    EXPECT_EQ(r.stamp, "2013-03-04 08:05:03");
    EXPECT_EQ(r.laneName, "Gate ß");
    EXPECT_EQ(r.placeId, 5);
    EXPECT_EQ(r.laneId, 3);
    EXPECT_EQ(r.direction, 1);
    EXPECT_EQ(r.syncro, 1);
    EXPECT_EQ(r.alarm, 4);
    EXPECT_EQ(r.syncroSocket, 0);
    EXPECT_EQ(r.idCountry, 7);
    EXPECT_EQ(r.isoCountry, "IT");
    EXPECT_EQ(rows[1].plate, "ŽŠ123");
    EXPECT_EQ(rows[1].syncro, 0);
}

TEST(LocalTransitStore, PlateListLookUpTable)
{
    StoreFolder dir;
    LocalTransitStore store(dir.path());
    store.Insert({LocalTransitRow{Transit("X"), 0, 0, 0}});   // creates the file
    AddLocalListRow(dir.file(), "AB123CD", "2099-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "EX12345", "2001-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "DOT1234", "2099-01-01 00.00.00", 0);
    AddLocalListRow(dir.file(), "DOT9999", "2001-01-01 00.00.00", 0);
    AddLocalListRow(dir.file(), "TWO1234", "2001-01-01 00:00:00", 0);   // the first row decides
    AddLocalListRow(dir.file(), "TWO1234", "2099-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "NUL1234", nullptr, 0);
    AddLocalListRow(dir.file(), "BAD1234", "01/01/2099", 0);
    AddLocalListRow(dir.file(), "BL12345", "2001-01-01 00:00:00", 1);   // ended, still a hit
    AddLocalListRow(dir.file(), "PC%1", "2099-01-01 00:00:00", 0);
    AddLocalListRow(dir.file(), "PCABCDE1", "2099-01-01 00:00:00", 0);
    // Tolerance is no plain count of differing characters. AB1XXCD, with two neighbouring
    // differences, matches AB123CD at 2 but not at 1, while XB123CX, which differs at both ends,
    // fails at 2. At 7, the plate's full length, AB123CX fails again and only the exact plate is
    // found. An extra character, as in AB123CDE, is not tolerated. The end of an entry matters for
    // list 0; BL12345 has ended and still gives 1 in list 1.
    const struct {
        const char* plate;
        int list, tolerance, expected;
    } cases[] = {
        {"AB123CD", 0, 0, 1},  {"AB123CX", 0, 0, 0},  {"AB123CX", 0, 1, 1},  {"AB1XXCD", 0, 2, 1},
        {"AB1XXCD", 0, 1, 0},  {"XB123CX", 0, 2, 0},  {"AB123CX", 0, 7, 0},  {"AB123CD", 0, 7, 1},
        {"AB123CD", 0, 9, 1},  {"AB123CDE", 0, 1, 0}, {"EX12345", 0, 0, 2},  {"DOT1234", 0, 0, 1},
        {"DOT9999", 0, 0, 2},  {"TWO1234", 0, 0, 2},  {"NUL1234", 0, 0, 2},  {"BAD1234", 0, 0, 2},
        {"BL12345", 1, 0, 1},  {"BL12345", 0, 0, 0},  {"AB123CD", 1, 0, 0},  {"BL1234X", 1, 1, 1},
        {"PC%1", 0, 0, 1},     {"PC%1", 0, 1, 1},     {"PC%Z", 0, 1, 1},     {"PC%1X", 0, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.CheckPlateList(wxString::FromUTF8(c.plate), c.list, c.tolerance), c.expected)
            << c.plate << " list " << c.list << " tolerance " << c.tolerance;
}

// "%" must not swallow "ABCDE" of a longer listed plate.
TEST(LocalTransitStore, PercentInAPlateIsNoWildcard)
{
    StoreFolder dir;
    LocalTransitStore store(dir.path());
    store.Insert({LocalTransitRow{Transit("X"), 0, 0, 0}});
    AddLocalListRow(dir.file(), "PCABCDE12", "2099-01-01 00:00:00", 0);
    EXPECT_EQ(store.CheckPlateList("PC%12", 0, 1), 0);
    EXPECT_EQ(store.CheckPlateList("PC%12", 0, 0), 0);
}

// A failed look-up returns 0, the same value as for a plate that is not listed, so stderr is where
// the two can be told apart.
TEST(LocalTransitStore, LookUpThatCannotRunIsNotFoundAndCreatesNothing)
{
    StoreFolder dir;
    LocalTransitStore store(dir.path());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.CheckPlateList("AB123CD", 0, 0), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not checked"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file()));

    {   // a file without PLATELIST
        // Scoped so that db is destroyed before the store opens the same file.
        CppSQLite3DB db;
        db.open(dir.file());
        db.execDML("CREATE TABLE OTHER (A TEXT)");
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.CheckPlateList("AB123CD", 1, 0), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("PLATELIST"), std::string::npos);
    // The writer adds the missing tables.
    store.Insert({LocalTransitRow{Transit("AB123CD"), 0, 0, 0}});
    EXPECT_EQ(LocalRows(dir.file()).size(), 1u);
}

TEST(LocalStamp, BothFormsParse)
{
    wxDateTime a, b;
    ASSERT_TRUE(ParseLocalStamp("2030-01-01 00.00.00", a));
    ASSERT_TRUE(ParseLocalStamp("2030-01-01 00:00:00", b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(ParseLocalStamp("2030-01-01 00.00:00", a));
    // The 999 ms are cut off, not rounded up: the second stays 09.
    EXPECT_EQ(FormatLocalStamp(wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 999)), "2024-03-05 14:07:09");
}

} // namespace
