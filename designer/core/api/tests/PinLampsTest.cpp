// The lamps of a traffic light read from the host's pin state text.
#include <gtest/gtest.h>

#include <ostream>

#include "PinStateScan.h"

namespace {

struct LampCase {
    const char* name;
    const char* text;
    // The expected values are numbers, not flags, because a pin's value is passed through as it
    // stands.
    int red, yellow, green;
};

// GoogleTest finds this overload by argument lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const LampCase& c, std::ostream* os) { *os << c.name; }

// Builds one pin entry in the host's notation, where a closing tag starts with a backslash:
// kPin(0, "1") gives pin 0 with value 1.
const wxString kPin(int id, const char* value)
{
    return wxString::Format("<PIN><ID>%d<\\ID><VALUE>%s<\\VALUE><\\PIN>", id, value);
}

class Lamps : public ::testing::TestWithParam<LampCase> {};

}  // namespace

// Red on pin 2 of "Lights", yellow on pin 3 of "Side".
TEST_P(Lamps, RawPinValues)
{
    // The two lamps sit on different boards here, so a case has to name the right board as well as
    // the right pin to light one.
    PinWatch watch;
    watch.redBoard = "Lights";
    watch.redPin = 2;
    watch.yellowBoard = "Side";
    watch.yellowPin = 3;
    const PinLamps lamps = ReadPinLamps(wxString::FromUTF8(GetParam().text), watch);
    EXPECT_EQ(lamps.red, GetParam().red);
    EXPECT_EQ(lamps.yellow, GetParam().yellow);
    EXPECT_EQ(lamps.green, GetParam().green);
}

// In these cases green is 1 just when red and yellow are both 0, which includes an empty text. The
// lambda turns each case name into the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    PinLamps, Lamps,
    ::testing::Values(
        LampCase{"NoBoardBlockLightsGreenOnly", "", 0, 0, 1},
        LampCase{"RedLit", "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 1, 0, 0},
        LampCase{"YellowOnItsOwnBoard",
                 "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>0<\\VALUE><\\PIN><\\BOARD>"
                 "<BOARD><NAME>Side<\\NAME><PIN><ID>3<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>",
                 0, 1, 0},
        LampCase{"RawValuesAreKept", "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>7<\\VALUE><\\PIN><\\BOARD>", 7, 0, 0},
        LampCase{"TheLastEntryOfThePinWins",
                 "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN>"
                 "<PIN><ID>2<\\ID><VALUE>0<\\VALUE><\\PIN><\\BOARD>",
                 0, 0, 1},
        LampCase{"ABoardWithoutNameIsSkipped", "<BOARD><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 0, 0, 1},
        LampCase{"NamesMatchExactly", "<BOARD><NAME>lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 0, 0, 1},
        LampCase{"APinWithoutValueIsSkipped", "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><\\PIN><\\BOARD>", 0, 0, 1},
        LampCase{"TheLastBlockOfARepeatedBoardWins",
                 "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>0<\\VALUE><\\PIN><\\BOARD>"
                 "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>",
                 1, 0, 0},
        LampCase{"OtherPinsAreIgnored", "<BOARD><NAME>Lights<\\NAME><PIN><ID>3<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 0, 0, 1}),
    [](const ::testing::TestParamInfo<LampCase>& i) { return std::string(i.param.name); });

TEST(PinLamps, APinBelowZeroWatchesNothing)
{
    PinWatch watch;
    watch.redBoard = "Lights";
    watch.redPin = -1;
    const PinLamps lamps =
        ReadPinLamps("<BOARD><NAME>Lights<\\NAME>" + kPin(-1, "1") + "<\\BOARD>", watch);
    EXPECT_EQ(lamps.red, 0);
    EXPECT_EQ(lamps.green, 1);
}

TEST(PinLamps, OneBoardCarriesBothLamps)
{
    PinWatch watch;
    watch.redBoard = watch.yellowBoard = "IO";
    // Pin 0 is a real pin; the cut-off for "not watched" lies below it.
    watch.redPin = 0;
    watch.yellowPin = 3;
    const PinLamps lamps = ReadPinLamps("<BOARD><NAME>IO<\\NAME>" + kPin(0, "1") + kPin(3, "1") + "<\\BOARD>", watch);
    EXPECT_EQ(lamps.red, 1);
    EXPECT_EQ(lamps.yellow, 1);
    EXPECT_EQ(lamps.green, 0);
}
