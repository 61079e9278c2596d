/*
 * Builds small country tables as byte strings, passes them to ParseCountryCodes and checks which
 * rows become countries and what their fields hold. Row lays out one line at fixed columns; one
 * test reads the fields back, the other varies row lengths and row ends to pin down where reading
 * stops.
 */
#include <gtest/gtest.h>
#include <string>

#include "CountryCodesFile.h"

namespace {
std::string Row(const std::string& name, const char* a2, const char* a3, const char* num)
{
    std::string r = name;
    // Padding the name to 48 puts alpha2 at offset 48, alpha3 at 56 and the number at 64, so a row
    // is 48 + 2 + 6 + 3 + 5 + 3 = 67 characters.
    r.resize(48, ' ');
    return r + a2 + "      " + a3 + "     " + num;
}
}  // namespace

TEST(CountryCodesFile, FixedColumnsOfEightBitRows)
{
    const std::string bytes = Row("  Italy", "IT", "ITA", "380") + " trailing text\r\n" +
                              Row("\xC5land Islands", "AX", "ALA", "248") + "\r\n";
    const std::vector<CountryCode> c = ParseCountryCodes(bytes);
    ASSERT_EQ(2u, c.size());
    EXPECT_EQ("Italy", c[0].name);
    EXPECT_EQ("IT", c[0].alpha2);
    EXPECT_EQ("ITA", c[0].alpha3);
    EXPECT_EQ(380, c[0].numeric);
    // The single byte 0xC5 must come out as the character that UTF-8 writes as C3 85.
    EXPECT_EQ(wxString::FromUTF8("\xC3\x85land Islands"), c[1].name);
    EXPECT_EQ(248, c[1].numeric);
}

TEST(CountryCodesFile, WhereTheTableEnds)
{
    const std::string full = Row("Italy", "IT", "ITA", "380");   // 67 characters
    ASSERT_EQ(67u, full.size());
    const std::string shortRow = full.substr(0, 66);
    struct Case {
        const char* what;
        std::string bytes;
        size_t countries;
    } cases[] = {
        {"a row of 67 characters is a country row", full + "\r\n", 1},
        {"a row of 66 is not, and the table goes on", shortRow + "\r\n" + full + "\r\n", 1},
        {"a last row without its row end is left out", full + "\r\n" + full, 1},
        {"a last row with a line feed only is left out", full + "\r\n" + full + "\n", 1},
        {"an empty row ends the table", full + "\r\n\r\n" + full + "\r\n", 1},
        {"an empty text", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.countries, ParseCountryCodes(c.bytes).size());
    }
}
