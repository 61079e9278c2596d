/*
 * Checks, without a database, the conversions behind the SQL: date text to wxDateTime, wxDateTime
 * to SqlTimestamp, and a plate to its LIKE patterns.
 */
#include <gtest/gtest.h>

#include "PlateCondition.h"
#include "SqlTime.h"

TEST(ParseSqlDateTime, DriverFormsAndRefusals)
{
    // The fraction may have fewer or more than three digits: ".5" means 500 ms and ".123456" is
    // cut to 123. Trailing blanks are accepted, but a dot without digits, other trailing text or a
    // date missing from the calendar is refused.
    const struct {
        const char* text;
        bool ok;
        const char* expected;   // "%Y-%m-%d %H:%M:%S.%l"
    } cases[] = {
        {"2030-01-01 00:00:00", true, "2030-01-01 00:00:00.000"},
        {"2013-03-04 08:05:03.045", true, "2013-03-04 08:05:03.045"},
        {"2013-03-04 08:05:03.5", true, "2013-03-04 08:05:03.500"},
        {"2013-03-04 08:05:03.123456   ", true, "2013-03-04 08:05:03.123"},
        {"2024-02-29 23:59:59", true, "2024-02-29 23:59:59.000"},
        {"2023-02-29 10:00:00", false, ""},
        {"2030-01-01 00.00.00", false, ""},
        {"01/01/2030 00:00:00", false, ""},
        {"2030-13-01 00:00:00", false, ""},
        {"2030-01-01 24:00:00", false, ""},
        {"2030-01-01 00:00:00.", false, ""},
        {"2030-01-01 00:00:00x", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        wxDateTime t;
        EXPECT_EQ(ParseSqlDateTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S.%l"), c.expected) << c.text;
        }
    }
}

TEST(ToSqlTimestamp, KeepsLocalFieldsAndMilliseconds)
{
    // wxDateTime takes the day first and counts months from 0 in its enum, while SqlTimestamp
    // counts from 1, so Mar has to become 3.
    const wxDateTime t(4, wxDateTime::Mar, 2013, 8, 5, 3, 45);
    const SqlTimestamp a = ToSqlTimestamp(t);
    EXPECT_EQ(a.year, 2013);
    EXPECT_EQ(a.month, 3);
    EXPECT_EQ(a.day, 4);
    EXPECT_EQ(a.hour, 8);
    EXPECT_EQ(a.minute, 5);
    EXPECT_EQ(a.second, 3);
    EXPECT_EQ(a.millisecond, 45);
    EXPECT_EQ(ToSqlTimestamp(t, false).millisecond, 0);
}

TEST(PlateLikePatterns, OnePatternPerStartEscapingThePlatesOwnWildcards)
{
    // A run of "_" as wide as the tolerance slides over the plate, giving length - tolerance + 1
    // patterns: 7 - 2 + 1 = 6. A tolerance below 1, or not below the length, gives none. Outside
    // the run "!" escapes "%", "_", "[" and itself. Length counts characters, not bytes, so "Ž" is
    // one position.
    const struct {
        const char* plate;
        int tolerance;
        std::vector<std::string> expected;
    } cases[] = {
        {"AB123CD", 0, {}},
        {"AB123CD", -1, {}},
        {"AB123CD", 7, {}},
        {"AB123CD", 9, {}},
        {"AB123CD", 1, {"_B123CD", "A_123CD", "AB_23CD", "AB1_3CD", "AB12_CD", "AB123_D", "AB123C_"}},
        {"AB123CD", 2, {"__123CD", "A__23CD", "AB__3CD", "AB1__CD", "AB12__D", "AB123__"}},
        {"A%_!", 1, {"_!%!_!!", "A_!_!!", "A!%_!!", "A!%!__"}},
        {"ŽA1", 1, {"_A1", "Ž_1", "ŽA_"}},
        {"[A]", 1, {"_A]", "![_]", "![A_"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlateLikePatterns(wxString::FromUTF8(c.plate), c.tolerance), c.expected)
            << c.plate << " " << c.tolerance;
}

TEST(PlateLikePatterns, AnUnreadCharacterMayStayAWildcard)
{
    // With true the plate's own "_" stays unescaped and matches any character, so the first
    // pattern leaves two positions free; "%" is escaped either way.
    EXPECT_EQ(PlateLikePatterns("A_1%", 1, true), (std::vector<std::string>{"__1!%", "A_1!%", "A__!%", "A_1_"}));
    EXPECT_EQ(PlateLikePatterns("A_1%", 1, false), (std::vector<std::string>{"_!_1!%", "A_1!%", "A!__!%", "A!_1_"}));
}
