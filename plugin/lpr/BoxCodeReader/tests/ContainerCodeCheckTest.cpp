// The ISO 6346 check digit and the choice of a code among character alternatives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContainerCodeCheck.h"

namespace {

// One position per character of text, each with that character alone at confidence 90.
std::vector<ArrayCar> Positions(const std::string& text, int confidence = 90)
{
    std::vector<ArrayCar> positions;
    for (char c : text) positions.push_back({{static_cast<std::uint16_t>(c), confidence}});
    return positions;
}

ArrayCar Alternatives(std::initializer_list<std::pair<char, int>> list)
{
    ArrayCar a;
    for (const auto& p : list) a.push_back({static_cast<std::uint16_t>(p.first), p.second});
    return a;
}

TEST(Iso6346, CheckDigitOfTheFirstTenCharacters)
{
    struct Case {
        const char* text;
        int digit;
    };
    const Case cases[] = {
        {"CSQU305438", 3},      // weighted sum 6185, 6185 mod 11 = 3
        {"CSQU3054383", 3},     // the check digit itself is not counted
        {"MSKU000008", 0},      // remainder 10 is written as 0
        {"AAAA000000", (10 + 20 + 40 + 80) % 11},
        {"ZZZZ999999", (38 * 15 + 9 * (16 + 32 + 64 + 128 + 256 + 512)) % 11},
        {"CSQU30543", -1},      // too short
    };
    for (const Case& c : cases) EXPECT_EQ(c.digit, Iso6346CheckDigit(c.text)) << c.text;
}

TEST(ContainerCode, OnlyARightCheckDigitGivesACode)
{
    struct Case {
        const char* read;
        const char* code;
        int confidence;
    };
    const Case cases[] = {
        {"CSQU3054383", "CSQU3054383", 990},
        {"MSKU0000080", "MSKU0000080", 990},    // remainder 10 needs "0"
        {"MSKU0000081", "-", 0},
        {"CSQU3054393", "-", 0},                // one wrong digit
        {"CSQU305438", "-", 0},                 // ten positions
        {"CSQ03054383", "-", 0},                // a digit where a letter must stand
        {"CSQUA054383", "-", 0},                // a letter where a digit must stand
        {"CSQU305-383", "-", 0},                // "-" counts as its code minus 48
    };
    for (const Case& c : cases) {
        const CodeReading r = FindContainerCode(Positions(c.read));
        EXPECT_EQ(c.code, r.text) << c.read;
        EXPECT_EQ(c.confidence, r.confidence) << c.read;
    }
}

TEST(ContainerCode, LettersAndDigitsAreKeptByPositionInTheCode)
{
    // A position read "A" or "0" serves as A among the owner letters and as 0 in the serial.
    std::vector<ArrayCar> positions = Positions("CSAU3054388");
    positions[2] = Alternatives({{'A', 80}, {'0', 70}});
    positions[5] = Alternatives({{'A', 80}, {'0', 70}});
    const CodeReading r = FindContainerCode(positions);
    EXPECT_EQ("CSAU3054388", r.text);
    EXPECT_EQ(90 * 9 + 80 + 70, r.confidence);
}

TEST(ContainerCode, ACodeBehindAStrayCharacterIsFoundAtTheSecondStart)
{
    // Each start counts its letter positions from itself: the fourth letter of a code that
    // begins at position 1 is still a letter.
    std::vector<ArrayCar> positions = Positions("7CSQU3054383");
    std::vector<CodeReading> readings;
    const CodeReading r = FindContainerCode(positions, &readings);
    EXPECT_EQ("CSQU3054383", r.text);
    EXPECT_EQ(1, r.start);
    ASSERT_EQ(1u, readings.size());
    // The filtering of one start leaves the positions as they were for the next one.
    positions = Positions("CSQU3054383CSQU3054383");
    readings.clear();
    FindContainerCode(positions, &readings);
    ASSERT_EQ(2u, readings.size());
    EXPECT_EQ(0, readings[0].start);
    EXPECT_EQ(11, readings[1].start);
}

TEST(ContainerCode, TheLargestSumWinsAndTheEarlierOnATie)
{
    std::vector<ArrayCar> positions = Positions("CSQU3054383CSQU3054383");
    CodeReading r = FindContainerCode(positions);
    EXPECT_EQ(0, r.start);
    positions[12] = Alternatives({{'S', 95}});
    r = FindContainerCode(positions);
    EXPECT_EQ(11, r.start);
    EXPECT_EQ(90 * 10 + 95, r.confidence);
}

// A misread must not become another valid code: at most one second alternative, close to its
// best, never for the check digit, and only when it alone makes the check digit fit.
TEST(ContainerCode, AtMostOneCloseSubstitutionBeforeTheCheckDigit)
{
    struct Change {
        int position;
        ArrayCar alternatives;
    };
    struct Case {
        const char* what;
        const char* read;
        std::vector<Change> changes;
        const char* code;
        int confidence;
    };
    const Case cases[] = {
        {"close second fixes one digit", "CSQU3054393", {{9, Alternatives({{'9', 90}, {'8', 85}})}}, "CSQU3054383",
         90 * 10 + 85},
        {"second too far below", "CSQU3054393", {{9, Alternatives({{'9', 90}, {'8', 70}})}}, "-", 0},
        {"painted check digit wrong", "MSCU1234565", {{10, Alternatives({{'5', 90}, {'6', 89}})}}, "-", 0},
        {"two substitutions needed",
         "CSQU3064393",
         {{9, Alternatives({{'9', 90}, {'8', 88}})}, {6, Alternatives({{'6', 90}, {'5', 88}})}},
         "-",
         0},
        {"two single substitutions fit",
         "CSQU3054393",
         {{9, Alternatives({{'9', 90}, {'8', 85}})}, {5, Alternatives({{'0', 90}, {'6', 85}})}},
         "-",
         0},
        {"read as painted wins over a substitution", "CSQU3054383", {{9, Alternatives({{'8', 90}, {'7', 89}})}},
         "CSQU3054383", 990},
    };
    for (const Case& c : cases) {
        std::vector<ArrayCar> positions = Positions(c.read);
        for (const Change& ch : c.changes) positions[static_cast<size_t>(ch.position)] = ch.alternatives;
        const CodeReading r = FindContainerCode(positions);
        EXPECT_EQ(c.code, r.text) << c.what;
        EXPECT_EQ(c.confidence, r.confidence) << c.what;
    }
}

TEST(ContainerCode, OnlyTheTwoBestAllowedAlternativesAreTried)
{
    // The right digit stands third among the digits of the last serial position.
    std::vector<ArrayCar> positions = Positions("CSQU3054383");
    positions[9] = Alternatives({{'B', 95}, {'1', 70}, {'2', 65}, {'8', 60}});
    EXPECT_EQ("-", FindContainerCode(positions).text);
    // A letter ahead of it does not count: "8" is the second allowed alternative.
    positions[9] = Alternatives({{'B', 95}, {'1', 70}, {'8', 60}});
    EXPECT_EQ("CSQU3054383", FindContainerCode(positions).text);
}

} // namespace
