/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, the replacement of malformed
 * input by U+FFFD, and the length function that cuts UTF-8 text at a character boundary.
 */
#include <gtest/gtest.h>

#include "Utf16.h"

namespace {

struct RoundTrip {
    const char* utf8;
    std::u16string utf16;
};

TEST(Utf16, ConvertsBothWays)
{
    const RoundTrip cases[] = {
        {"", u""},
        {"AB-123;'x'", u"AB-123;'x'"},
        {"Citt\xC3\xA0 \xE2\x82\xAC", u"Citt\u00E0 \u20AC"},
        {"\xF0\x9D\x84\x9E", u"\U0001D11E"}, // outside the BMP: a surrogate pair
    };
    for (const RoundTrip& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf16, ReplacesBrokenInput)
{
    // The literal is split because a hex escape swallows every hex digit after it, and b is one.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("a\xE2\x82"), u"a\uFFFD\uFFFD");   // cut sequence
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");           // overlong '/'
    const char16_t lone[] = {u'x', 0xD800, u'y'};
    EXPECT_EQ(Utf16ToUtf8(lone, 3), "x\xEF\xBF\xBDy");
}

TEST(Utf16, PrefixNeverEndsInsideACharacter)
{
    const std::string text = "ab\xE2\x82\xAC" "c"; // a b EURO c
    // The euro sign fills bytes 2 to 4, so limits 3 and 4 fall back to 2, and 5 takes it whole.
    const struct { std::size_t max, expected; } cases[] = {
        {0, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 5}, {6, 6}, {100, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8PrefixLength(text, c.max), c.expected) << c.max;
}

} // namespace
