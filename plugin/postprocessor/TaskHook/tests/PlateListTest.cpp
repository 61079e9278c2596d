// TaskHook's list checks and badge look-up on a real SQLite file.
#include <gtest/gtest.h>

#include <ctime>

#include "OpenSslCli.h"
#include "PlateList.h"
#include "TaskHookTestSupport.h"
#include "platform/Paths.h"

using namespace taskhook;
using namespace hooktest;

namespace {
// Formats in local time because that is how ParseStop reads a stop; form lets a case use full
// stops in the time.
std::string LocalStamp(time_t t, const char* form = "%Y-%m-%d %H:%M:%S")
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, form, &tm);
    return text;
}
} // namespace

// Each case stores one black-list plate and looks for another. A tolerance covers one run of
// neighbouring positions and not a count of differences: "AX12YCD" differs from "AB123CD" at
// positions 2 and 5, so a tolerance of 2 does not reach both.
TEST(TaskHookPlateList, ToleranceAndLetterCase)
{
    vaulttest::TempDir dir;
    const std::string file = dir / "Dazivezi.vu";
    struct Case {
        std::string stored, plate;
        int tolerance;
        int found;
    } cases[] = {
        {"AB128CD", "AB123CD", 2, 1},   // one run of two positions
        {"AB128CD", "AB123CD", 1, 1},
        {"AX12YCD", "AB123CD", 2, 0},   // two differences that are not adjacent
        {"AB123C", "AB123CD", 2, 0},    // shorter
        {"XY123CD", "AB123CD", 2, 1},   // the run at the start
        {"AB123XY", "AB123CD", 2, 1},   // the run at the end
        {"AB128CD", "AB123CD", 0, 0},
        {"AB128CD", "AB123CD", 9, 0},   // above 8 counts as 0
        {"AB128CD", "AB123CD", 7, 0},   // not less than the plate's length
        {"AB128CD", "AB123CD", -2, 0},
        {"ab128cd", "AB123CD", 2, 1},   // LIKE ignores the case of letters
        {"ab123cd", "AB123CD", 0, 0},   // = does not
        {"AB123CD", "AB123CD", 0, 1},
        {"AB%23CD", "AB%23CD", 0, 1},
        {"ABQQ23CX", "AB%23CD", 1, 0},  // a plate's own "%" matches only itself
        {"AB%23XD", "AB%23CD", 1, 1},
        {"AB_23XD", "AB%23CD", 1, 0},
    };
    for (const Case& c : cases) {
        // Starts again without a file, so that a row from an earlier case cannot match.
        unlink(file.c_str());
        WritePlateList(file, {{c.stored, 1}});
        EXPECT_EQ(PlateList(file).Check(c.plate, 1, c.tolerance), c.found)
            << c.stored << " vs " << c.plate << " t=" << c.tolerance;
        EXPECT_EQ(PlateList(file).Check(c.plate, 0, c.tolerance), 0);   // the other list
    }
}

// The plate matches exactly in each case, so the stop alone decides between 1 and 2. A stop that
// cannot be read as date and time, such as an empty one or a bare date, counts as expired and does
// not leave the row valid for ever.
TEST(TaskHookPlateList, WhiteListStops)
{
    vaulttest::TempDir dir;
    const std::string file = dir / "Dazivezi.vu";
    // Read once before the checks run, so the first case's stop is already reached when Check
    // looks at it. The other computed stops lie an hour away, far beyond the time the test takes.
    const time_t now = time(nullptr);
    struct Case {
        std::string stop;
        int result;
    } cases[] = {
        {LocalStamp(now), 2},                               // the current second: expired
        {LocalStamp(now - 3600), 2},
        {LocalStamp(now + 3600), 1},
        {LocalStamp(now + 3600, "%Y-%m-%d %H.%M.%S"), 1},   // the older writers' form
        {LocalStamp(now - 3600, "%Y-%m-%d %H.%M.%S"), 2},
        {"", 2},
        {"tomorrow", 2},
        {"2999-12-31", 2},
    };
    for (const Case& c : cases) {
        unlink(file.c_str());
        PlateRow r{"AB123CD", 0};
        r.stop = c.stop;
        WritePlateList(file, {r});
        EXPECT_EQ(PlateList(file).Check("AB123CD", 0, 0), c.result) << "stop " << c.stop;
    }
}

// With tolerance 1 both rows match "AB123CD", and the expired one, written first, decides the
// result although the later row is valid and equal to the plate. With tolerance 0 "AB128CD" drops
// out and the second row answers. Check and LookUpBadge must choose the same row, or the alarm and
// the owner would belong to different cards.
TEST(TaskHookPlateList, TheFirstRowIsTheLowestId)
{
    vaulttest::TempDir dir;
    const std::string file = dir / "Dazivezi.vu";
    PlateRow expired{"AB128CD", 0};
    expired.stop = "2001-01-01 00:00:00";
    expired.cardId = "0042";
    expired.owner = "Anna Rossi";
    expired.note = "first";
    PlateRow valid{"AB123CD", 0};
    valid.cardId = "7";
    valid.owner = "Bruno";
    valid.note = "second";
    WritePlateList(file, {expired, valid});
    EXPECT_EQ(PlateList(file).Check("AB123CD", 0, 1), 2);
    EXPECT_EQ(PlateList(file).Check("AB123CD", 0, 0), 1);
    PlateList::Owner o;
    ASSERT_TRUE(PlateList(file).LookUpBadge("AB123CD", 1, o));
    // The card number is stored as text; "0042" is read as decimal, so its leading zeros vanish.
    EXPECT_EQ(o.badge, 42);
    EXPECT_EQ(o.name, "Anna Rossi");
    EXPECT_EQ(o.note, "first");
    ASSERT_TRUE(PlateList(file).LookUpBadge("AB123CD", 0, o));
    EXPECT_EQ(o.badge, 7);
    EXPECT_FALSE(PlateList(file).LookUpBadge("ZZ000ZZ", 0, o));
}

TEST(TaskHookPlateList, NullOwnerFieldsAndNoBadge)
{
    vaulttest::TempDir dir;
    const std::string file = dir / "Dazivezi.vu";
    // This row is on the black list: LookUpBadge takes no list argument and finds it all the same.
    WritePlateList(file, {{"AB123CD", 1}});
    PlateList::Owner o;
    // Filled beforehand to show that a match overwrites the old name even when the row has none.
    o.name = "x";
    ASSERT_TRUE(PlateList(file).LookUpBadge("AB123CD", 0, o));
    EXPECT_EQ(o.badge, 0);
    EXPECT_EQ(o.name, "");
    EXPECT_EQ(o.note, "");
}

TEST(TaskHookPlateList, AMissingFileOrTableIsNotFoundAndNothingIsCreated)
{
    vaulttest::TempDir dir;
    const std::string file = dir / "Dazivezi.vu";
    PlateList::Owner o;
    EXPECT_EQ(PlateList(file).Check("AB123CD", 0, 0), 0);
    EXPECT_FALSE(PlateList(file).LookUpBadge("AB123CD", 0, o));
    // Checked after both calls, since opening an SQLite database can create the file when it is
    // not there.
    EXPECT_FALSE(FileExists(file));
    {
        // The inner block ends this connection before Check opens the file, which now exists but
        // lacks the plate table.
        CppSQLite3DB db;
        db.open(file, true);
        db.execDML("CREATE TABLE TRANSITS (ID INTEGER)");
    }
    EXPECT_EQ(PlateList(file).Check("AB123CD", 1, 0), 0);
}

TEST(TaskHookPlateList, AFileLockedPastTheWaitIsNotFound)
{
    vaulttest::TempDir dir;
    const std::string file = dir / "Dazivezi.vu";
    WritePlateList(file, {{"AB123CD", 1}});
    CppSQLite3DB writer;
    writer.open(file, false);
    // In SQLite's default journal mode an exclusive transaction keeps other connections from
    // reading. The wait of 50 ms replaces the default 1000 to keep the test short.
    writer.execDML("BEGIN EXCLUSIVE");
    EXPECT_EQ(PlateList(file, 50).Check("AB123CD", 1, 0), 0);
    writer.execDML("COMMIT");
    // The same row is found once the lock is gone, so the 0 above came from the lock and not from
    // the data.
    EXPECT_EQ(PlateList(file, 50).Check("AB123CD", 1, 0), 1);
}
