#include <gtest/gtest.h>

#include "platform/ConsoleText.h"
#include "platform/Cp1252.h"
#include "platform/SafeName.h"

TEST(SafeName, StoredNamesThatCannotEscapeTheirFolder)
{
    const struct { const wchar_t* name; bool ok; } cases[] = {
        {L"Lane 1", true}, {L"Corsia-Nord_2", true}, {L"Città", true},
        {L"", false}, {L"a/b", false}, {L"a\\b", false}, {L"..", false}, {L"x..y", false},
        {L"tab\there", false}, {L"nl\n", false}, {L"\x7f", false},
        // Names travel inside the tagged texts plug-ins read: no tag may be planted.
        {L"Gate<INTNAME>", false}, {L"a<b", false}, {L"a>b", false}, {L"<NAME>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeName(c.name), c.ok) << std::wstring(c.name).size();
}

TEST(SafeName, OutsideTextKeepsOnlySafeCharacters)
{
    EXPECT_EQ(SafeName("AB123CD"), "AB123CD");
    EXPECT_EQ(SafeName("../../etc/passwd"), "______etc_passwd");
    EXPECT_EQ(SafeName("05-03-2014 14:07"), "05-03-2014_14_07");
    EXPECT_EQ(SafeName(""), "_");
    EXPECT_EQ(SafeName("\xc3\xa9"), "__");
}

TEST(Cp1252, RoundTripOfEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::wstring wide = Cp1252ToWide(all);
    ASSERT_EQ(wide.size(), all.size()) << "one character per byte";
    bool ok = false;
    EXPECT_EQ(WideToCp1252(wide, &ok), all);
    EXPECT_TRUE(ok);
}

TEST(Cp1252, KnownCharactersAndUnmappable)
{
    EXPECT_EQ(Cp1252ToWide("\x80\xe8"), L"\x20AC\xE8");   // euro sign, e grave
    bool ok = true;
    EXPECT_EQ(WideToCp1252(L"a\x4E2D" L"b", &ok), "a?b");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsCp1252(L"\x0416"));
    EXPECT_TRUE(IsCp1252(L"\x0160koda"));
}

TEST(Cp1252, UnassignedBytesAreTheirControlCharacters)
{
    // As Windows maps them: a file written at one site reads back byte for byte at another.
    EXPECT_EQ(Cp1252ToWide("\x81\x8D\x8F\x90\x9D"), L"\x0081\x008D\x008F\x0090\x009D");
    bool ok = false;
    EXPECT_EQ(WideToCp1252(L"\x0081\x008D\x008F\x0090\x009D", &ok), "\x81\x8D\x8F\x90\x9D");
    EXPECT_TRUE(ok);
    // The other C1 controls have no byte: 0x80 and 0x9F stand for the euro sign and Y diaeresis.
    for (std::wstring c : {L"\x0080", L"\x009F", L"\xFFFD"}) {
        EXPECT_FALSE(IsCp1252(c)) << int(c[0]);
        EXPECT_EQ(WideToCp1252(c, &ok), "?");
        EXPECT_FALSE(ok);
    }
}

TEST(ConsoleText, ControlCharactersAreEscapedLineFeedsTabsAndUtf8Kept)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"forged\rline", "forged\\x0Dline"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
        {"\xc5\xbd\xc5\xa0 UTF-8", "\xc5\xbd\xc5\xa0 UTF-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConsoleText(c.in), c.out) << c.out;
}
