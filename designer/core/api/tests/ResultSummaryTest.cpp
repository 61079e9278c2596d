/*
 * Checks how SplitResultSummary cuts a text at "::" into fields by position, and what the fields
 * hold when their part is missing. The caller passes in the current time, so a fixed Now() makes
 * the fallback time exact.
 */
#include <gtest/gtest.h>

#include "ResultSummary.h"

namespace {
wxDateTime Now()
{
    return wxDateTime(1, wxDateTime::Jan, 2030, 12, 0, 0, 0);
}
}

// The last field is the height, so 77 does not become the integrator name although the empty field
// stands before it.
TEST(ResultSummary, TwoFieldsTheLastIsOnlyTheHeight)
{
    const ResultSummaryFields f = SplitResultSummary("AB123::77", Now());
    EXPECT_EQ(f.plate, "AB123");
    EXPECT_EQ(f.integratorName, "");
    EXPECT_EQ(f.height, 77);
    EXPECT_EQ(f.time, Now()) << "no time field: now";
    EXPECT_EQ(f.imageFile, "");
    EXPECT_EQ(f.countryId, -1);
    EXPECT_EQ(f.isoCountry, "Unknown");
    EXPECT_EQ(f.direction, 0);
}

// Even the plate stays empty, because a field needs a separator to be recognised.
TEST(ResultSummary, WithoutASeparatorNoFieldIsRead)
{
    const ResultSummaryFields f = SplitResultSummary("AB123", Now());
    EXPECT_EQ(f.plate, "");
    EXPECT_EQ(f.height, 0);
    EXPECT_EQ(f.time, Now());
    EXPECT_EQ(f.countryId, -1);
    EXPECT_EQ(f.isoCountry, "Unknown");
}

TEST(ResultSummary, TwelveFields)
{
    const ResultSummaryFields f = SplitResultSummary(
        "AB123CD::Gate::05-03-2014 14:07:09.250::img/a.jpg::extra::380::IT::1::10::20::300::60", Now());
    EXPECT_EQ(f.plate, "AB123CD");
    EXPECT_EQ(f.integratorName, "Gate");
    EXPECT_EQ(f.time, wxDateTime(5, wxDateTime::Mar, 2014, 14, 7, 9, 250));
    EXPECT_EQ(f.imageFile, "img/a.jpg");
    EXPECT_EQ(f.extraText, "extra");
    EXPECT_EQ(f.countryId, 380);
    EXPECT_EQ(f.isoCountry, "IT");
    EXPECT_EQ(f.direction, 1);
    EXPECT_EQ(f.x, 10);
    EXPECT_EQ(f.y, 20);
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.height, 60);
}

// Width is the eleventh field, 3. Height is the last, 6, not the twelfth, 4.
TEST(ResultSummary, FourteenFieldsTakeTheHeightFromTheLast)
{
    const ResultSummaryFields f =
        SplitResultSummary("P::I::05-03-2014 14:07:09::f::e::1::DE::0::1::2::3::4::5::6", Now());
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 6);
    // Without a fraction the milliseconds are 0.
    EXPECT_EQ(f.time, wxDateTime(5, wxDateTime::Mar, 2014, 14, 7, 9, 0));
}

// A year-first date counts as unreadable too.
TEST(ResultSummary, UnreadableTimeGivesNow)
{
    for (const char* t : {"garbage", "32-13-2014 10:00:00", "", "2014-03-05 14:07:09"}) {
        const ResultSummaryFields f = SplitResultSummary(wxString("P::I::") + t + "::x", Now());
        EXPECT_EQ(f.time, Now()) << t;
    }
}
