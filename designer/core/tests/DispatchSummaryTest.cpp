/*
 * Feeds summaries split by "::" to ParseDispatchFields, with a fixed "now", and compares the
 * result, plate, time and image file against a table.
 */
#include <gtest/gtest.h>
#include "DispatchSummary.h"

TEST(DispatchSummary, FieldsCountOnlyWhenFollowed)
{
    const wxDateTime now(1, wxDateTime::Jan, 2030, 12, 0, 0);
    const wxDateTime given(5, wxDateTime::Mar, 2013, 10, 20, 30);
    // A field counts once a separator follows it: a date that ends the text leaves the time at
    // now, and the same date before "::img.jpg" is taken. The fraction .250 is dropped, and
    // "yesterday" falls back to now.
    struct Case { const char* summary; bool ok; const char* plate; bool givenTime; const char* image; } cases[] = {
        {"AB123", false, "", false, ""},
        {"AB123::Int1", false, "", false, ""},
        {"AB123::Int1::05-03-2013 10:20:30", true, "AB123", false, ""},
        {"AB123::Int1::05-03-2013 10:20:30::img.jpg", true, "AB123", true, ""},
        {"AB123::Int1::05-03-2013 10:20:30::img.jpg::x", true, "AB123", true, "img.jpg"},
        {"AB123::Int1::05-03-2013 10:20:30.250::img.jpg::x::380", true, "AB123", true, "img.jpg"},
        {"AB123::Int1::yesterday::img.jpg::x", true, "AB123", false, "img.jpg"},
        {"::Int1::", true, "", false, ""},
    };
    for (const Case& c : cases) {
        DispatchFields f;
        ASSERT_EQ(c.ok, ParseDispatchFields(c.summary, now, f)) << c.summary;
        if (!c.ok) continue;
        EXPECT_EQ(c.plate, f.plate) << c.summary;
        EXPECT_EQ(c.givenTime ? given : now, f.time) << c.summary;
        EXPECT_EQ(c.image, f.imageFile) << c.summary;
    }
}
