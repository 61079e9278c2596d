/*
 * Checks, on literal byte strings without a socket, how pushed read messages are recognised as
 * complete and how their fields are taken out. Both formats are handled by case-sensitive text
 * search rather than as XML; the edge format writes its closing tags with a backslash. A field
 * whose tags are absent or in the wrong order comes back as an empty optional, which differs from
 * a present element with no text. The last checks cover reading an integer from the start of a
 * text.
 */
#include <gtest/gtest.h>

#include "PushedReadMessages.h"

namespace {

// The first closing tag in the bytes must stand after the first opening one; a later, well-placed
// closing tag does not make up for an early one. Text before or after the message does no harm.
TEST(PushedMessages, CompletionCountsOnlyTheFirstTags)
{
    const struct { const char* bytes; bool vega; } vega[] = {
        {"<root></root>", true},
        {"<root><PLATE_STRING>A</PLATE_STRING>", false},
        {"</root><root></root>", false},          // the first "</root>" stands before "<root>"
        {"<root>x</ROOT>", false},
        {"junk<root>a</root>more</root>", true},
        {"<root a='1'>x</root>", false},
    };
    for (const auto& c : vega) EXPECT_EQ(VegaMessageComplete(c.bytes), c.vega) << c.bytes;
    const struct { const char* bytes; bool edge; } edge[] = {
        {"<VEDUZAVA><\\VEDUZAVA>", true},
        {"<VEDUZAVA><PLATE>A<\\PLATE>", false},
        {"<\\VEDUZAVA><VEDUZAVA><\\VEDUZAVA>", false},
        {"<VEDUZAVA></VEDUZAVA>", false},          // the closing tag is written with a backslash
        {"<veduzava><\\veduzava>", false},
    };
    for (const auto& c : edge) EXPECT_EQ(EdgeMessageComplete(c.bytes), c.edge) << c.bytes;
}

TEST(PushedMessages, VegaFieldsAreFoundByPlainTextSearch)
{
    const std::string msg =
        "<root><plate_string>x</plate_string><PLATE_STRING>AB&amp;1</PLATE_STRING>"
        "<PLATE_COUNTRY_CODE>380</PLATE_COUNTRY_CODE><PLATE_COUNTRY>I</PLATE_COUNTRY>"
        "<DATE a=\"1\">2012</DATE><TIME> 10-11 </TIME><SPEED></SPEED><LANE_DESCR><b>x</b></LANE_DESCR></root>";
    const VegaFields f = ParseVegaMessage(msg);
    // Asserted before the dereference, as reading an empty optional is undefined.
    ASSERT_TRUE(f.text[kVegaPlate]);
    EXPECT_EQ(*f.text[kVegaPlate], "AB&amp;1");           // no entity decoding
    EXPECT_EQ(*f.text[kVegaCountry], "I");                 // not the country code's element
    EXPECT_EQ(*f.text[kVegaCountryCode], "380");
    EXPECT_FALSE(f.text[kVegaDate]) << "an element with attributes is not found";
    EXPECT_EQ(*f.text[kVegaTime], " 10-11 ");              // no trimming
    ASSERT_TRUE(f.text[kVegaSpeed]);
    EXPECT_EQ(*f.text[kVegaSpeed], "");
    EXPECT_EQ(*f.text[kVegaLaneDescr], "<b>x</b>");        // nested markup kept
    EXPECT_FALSE(f.text[kVegaImageId]);
    EXPECT_FALSE(f.rect);
    // The prefix can differ from the element name: PLATE_STRING has the prefix PLATE.
    EXPECT_STREQ(VegaLinePrefix(kVegaPlate), "PLATE");
    EXPECT_STREQ(VegaLinePrefix(kVegaCountryCode), "PLATE_COUNTRY_CODE");

    // Lower-case names are other elements.
    EXPECT_FALSE(ParseVegaMessage("<root><plate_string>A</plate_string></root>").text[kVegaPlate]);
    // The closing tag before the opening one: not found.
    EXPECT_FALSE(ParseVegaMessage("<root></PLATE_STRING><PLATE_STRING>A</root>").text[kVegaPlate]);
    // An empty plate is a value.
    const VegaFields empty = ParseVegaMessage("<root><PLATE_STRING></PLATE_STRING></root>");
    ASSERT_TRUE(empty.text[kVegaPlate]);
    EXPECT_TRUE(empty.text[kVegaPlate]->empty());
}

TEST(PushedMessages, TheRectangleNeedsAllFourCorners)
{
    struct Case {
        const char* corners;
        bool rect;
        int x, y, w, h;
        int found;   // corners found before the search stopped
    };
    // Width and height are max minus min, never below 0: 110 - 10 = 100 and 45 - 20 = 25, but 40 -
    // 50 gives 0. Corners are looked up in the order min x, min y, max x, max y, and the search
    // ends at the first one missing, so the third case finds 1 although both max corners are
    // there. The last case keeps leading integers only: -5, 0, 7 and 3, hence a width of 7 + 5 =
    // 12.
    const Case cases[] = {
        {"<PLATE_MIN_X>10</PLATE_MIN_X><PLATE_MIN_Y>20</PLATE_MIN_Y><PLATE_MAX_X>110</PLATE_MAX_X>"
         "<PLATE_MAX_Y>45</PLATE_MAX_Y>", true, 10, 20, 100, 25, 4},
        {"<PLATE_MIN_X>10</PLATE_MIN_X><PLATE_MIN_Y>20</PLATE_MIN_Y><PLATE_MAX_X>110</PLATE_MAX_X>", false, 0, 0, 0,
         0, 3},
        {"<PLATE_MIN_X>10</PLATE_MIN_X><PLATE_MAX_X>110</PLATE_MAX_X><PLATE_MAX_Y>45</PLATE_MAX_Y>", false, 0, 0, 0,
         0, 1},
        {"<PLATE_MIN_X>50</PLATE_MIN_X><PLATE_MIN_Y>20</PLATE_MIN_Y><PLATE_MAX_X>40</PLATE_MAX_X>"
         "<PLATE_MAX_Y>20</PLATE_MAX_Y>", true, 50, 20, 0, 0, 4},   // max below min, equal: 0
        {"<PLATE_MIN_X> -5x</PLATE_MIN_X><PLATE_MIN_Y>y</PLATE_MIN_Y><PLATE_MAX_X>+7</PLATE_MAX_X>"
         "<PLATE_MAX_Y>3.9</PLATE_MAX_Y>", true, -5, 0, 12, 3, 4},
    };
    for (const Case& c : cases) {
        const VegaFields f = ParseVegaMessage(std::string("<root>") + c.corners + "</root>");
        EXPECT_EQ(f.rect.has_value(), c.rect) << c.corners;
        int found = 0;
        for (const auto& v : f.corner) found += v ? 1 : 0;
        EXPECT_EQ(found, c.found) << c.corners;
        // Without a rectangle there is nothing to compare, and f.rect must not be dereferenced.
        if (!f.rect) continue;
        EXPECT_EQ(f.rect->x, c.x) << c.corners;
        EXPECT_EQ(f.rect->y, c.y) << c.corners;
        EXPECT_EQ(f.rect->width, c.w) << c.corners;
        EXPECT_EQ(f.rect->height, c.h) << c.corners;
    }
}

TEST(PushedMessages, EdgePlateAnywhereInTheBytes)
{
    const struct { const char* bytes; bool found; const char* plate; } cases[] = {
        {"<VEDUZAVA><PLATE>AB 12<\\PLATE><DATE>x<\\DATE><\\VEDUZAVA>", true, "AB 12"},
        {"<PLATE>ZZ9<\\PLATE><VEDUZAVA><\\VEDUZAVA>", true, "ZZ9"},   // before the message tag
        {"<VEDUZAVA><\\PLATE><PLATE>A<\\VEDUZAVA>", false, ""},
        {"<VEDUZAVA><plate>A<\\plate><\\VEDUZAVA>", false, ""},
        {"<VEDUZAVA><PLATE><\\PLATE><\\VEDUZAVA>", true, ""},
    };
    for (const auto& c : cases) {
        const auto p = EdgePlate(c.bytes);
        ASSERT_EQ(p.has_value(), c.found) << c.bytes;
        if (p) {
            EXPECT_EQ(*p, c.plate) << c.bytes;
        }
    }
    EXPECT_EQ(LeadingInteger("  42abc"), 42);
    EXPECT_EQ(LeadingInteger("abc"), 0);
    // Values beyond int stop at its limits instead of wrapping.
    EXPECT_EQ(LeadingInteger("99999999999"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    EXPECT_EQ(LeadingInteger("-99999999999"), -2147483647 - 1);
}

} // namespace
