// The traffic-light phases through the plug-in's operations, with pin texts in the form the
// host writes them and the plug-in's own clock.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MyTrigger.h"
#include "TaggedText.h"

namespace {

using phasegate::MyTrigger;

// Board writes no PIN entry for this value, so the pin gets no step and its last value stays.
constexpr int kAbsent = INT_MIN;   // the pin is not in the text

// One board block as the host writes it.
wxString Board(const wxString& name, const std::vector<std::pair<int, int>>& pins)
{
    // Built with the TaggedText helpers, the family of functions the scan reads with, so the cases
    // do not depend on hand-written tags.
    wxString t;
    OpenTag(t, "BOARD");
    AddTag(t, "NAME", name);
    for (const auto& p : pins) {
        // Skips the whole entry. An entry with some other value would still run a step and change
        // the pin's last value.
        if (p.second == kAbsent) continue;
        OpenTag(t, "PIN");
        AddIntTag(t, "ID", p.first);
        AddIntTag(t, "VALUE", p.second);
        CloseTag(t, "PIN");
    }
    CloseTag(t, "BOARD");
    return t;
}

// Red is pin 2 of "Lights". Yellow is pin 5 of "Aux", or pin 3 of "Lights" on one board.
enum class Wiring { TwoBoards, OneBoard, YellowBoardFirst };

wxString Pins(Wiring w, int red, int yellow)
{
    // Pins 0, 1 and 4 are bystanders with fixed values. Pin 1 of Lights reads 1 throughout, so
    // taking it for the red pin would show up as a false onset.
    if (w == Wiring::OneBoard) return Board("Lights", {{0, 0}, {2, red}, {3, yellow}});
    const wxString lights = Board("Lights", {{0, 0}, {1, 1}, {2, red}});
    const wxString aux = Board("Aux", {{4, 0}, {5, yellow}});
    // The order of the boards decides which step runs first. With Aux in front, a yellow that
    // lights up together with red moves its onset before red is judged, giving a yellow time of 0.
    // With Lights in front, red still sees the older onset.
    return w == Wiring::YellowBoardFirst ? aux + lights : lights + aux;
}

struct Update {
    // Added to the case's start tick modulo 2^32. Two updates may carry the same time.
    std::uint32_t at;   // ms after Start
    int red, yellow;    // pin values, or kAbsent
    // Asked at the same tick as the update itself, so an accepted onset still says 0 there, even
    // without a delay.
    int state;          // what GetTriggerState must say afterwards
};

struct PhaseCase {
    const char* name;
    // Limits of 0 become -1 in SetSettings, which is why the expected YELLOWTIME lines show MIN:-1
    // or MAX:-1 for them.
    int logic, maxRed, maxYellow, minYellow, delay;   // as written in the settings text
    bool redPin = true, yellowPin = true;
    Wiring wiring = Wiring::TwoBoards;
    std::vector<Update> updates;
    // A count of 0 demands that the line is never written.
    std::vector<std::pair<std::string, int>> lines;   // line of the error stream, times written
    bool zeroMaxRed = false;                           // a maximum red of 0, as the dialog can set
    // The cases are filled by position, so a new field belongs at the end and needs a default, or
    // the existing rows shift.
    std::uint32_t start = 1000;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const PhaseCase& c) { return os << c.name; }

// Counts matches that do not overlap. The line must not be empty, because the search moves on by
// its length and would otherwise never advance.
int Count(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + line.size())) ++n;
    return n;
}

// The closing newline is part of the match. Without it this text would also be found in the
// refusal line and in the NEGATA line, and the counts would be wrong.
const char kOnset[] = "Rilevata attivazione rosso\n";
const char kRejected[] = "Rilevata attivazione rosso, giallo non conforme\n";
const char kAccepted[] = "Abilito trigger\n";
const char kTooLong[] = "Disattivazione trigger, tempo troppo lungo\n";
// Differs from the direct logic's message by one word, so the counts also show which branch of
// RedStep ended the phase.
const char kTooLongNegated[] = "Disattivazione trigger, tempo rosso troppo lungo\n";
// Written by PhaseTriggerState on each call without a red pin, so three updates give three lines.
const char kNoRed[] = "Trigger status: rosso non definito\n";

// Most rows sit on both sides of a limit. In MaxRedSixtyEndsTheAcceptanceOnce red begins at 3000;
// at 63000 exactly 60000 ms have passed and the phase is still open, at 63001 it closes. The
// update at 64000 finds it closed already, so the message comes once. After a dark update at
// 65000, red at 66000 is a new onset and opens at 66001. In the negated rows the pin values swap:
// 0 is lit and 1 is dark.
const PhaseCase kCases[] = {
    {"YellowOfThreeSecondsOpensAfterTheOnsetTick", 0, 3600, 5, 20, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {3000, 1, 0, 0}, {3001, 1, 0, 1}, {8000, 1, 0, 1}, {9000, 0, 0, 0}},
     {{kOnset, 1}, {"YELLOWTIME:3000 MIN:20 MAX:5\n", 1}, {"CHECK MAX YELLOW\n", 1}, {"CHECK MIN YELLOW\n", 1},
      {kAccepted, 1}, {kRejected, 0}}},
    {"TooShortAYellowKeepsTheRedPhaseShut", 0, 3600, 5, 20, 0, true, true, Wiring::TwoBoards,
     {{1500, 0, 1, 0}, {3000, 1, 0, 0}, {3001, 1, 0, 0}, {6000, 1, 0, 0}},
     {{"YELLOWTIME:1500 MIN:20 MAX:5\n", 1}, {kRejected, 1}, {kAccepted, 0}}},
    {"MaxYellowThreeAcceptsExactlyThreeSeconds", 0, 3600, 3, 0, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {3000, 1, 0, 0}, {3001, 1, 0, 1}}, {{kAccepted, 1}, {"CHECK MIN YELLOW\n", 0}}},
    {"MaxYellowThreeRejectsOneMillisecondMore", 0, 3600, 3, 0, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {3001, 1, 0, 0}, {3002, 1, 0, 0}}, {{kRejected, 1}}},
    {"MinYellowThirtyAcceptsExactlyThreeSeconds", 0, 3600, 0, 30, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {3000, 1, 0, 0}, {3001, 1, 0, 1}}, {{kAccepted, 1}, {"CHECK MAX YELLOW\n", 0}}},
    {"MinYellowThirtyRejectsOneMillisecondLess", 0, 3600, 0, 30, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {2999, 1, 0, 0}, {3500, 1, 0, 0}}, {{kRejected, 1}}},
    {"NoYellowLimitsAcceptAnyYellow", 0, 3600, 0, 0, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {1, 1, 0, 0}, {2, 1, 0, 1}}, {{kAccepted, 1}, {"YELLOWTIME:1 MIN:-1 MAX:-1\n", 1}}},
    {"NoYellowPinAndNoLimits", 0, 3600, 0, 0, 0, true, false, Wiring::TwoBoards,
     {{500, 1, 1, 0}, {501, 1, 1, 1}}, {{kAccepted, 1}}},
    // Without a yellow pin there is no yellow to judge, also long after Start.
    {"NoYellowPinSkipsTheYellowChecks", 0, 3600, 160, 20, 0, true, false, Wiring::TwoBoards,
     {{200000, 1, kAbsent, 0}, {200001, 1, kAbsent, 1}},
     {{kAccepted, 1}, {"CHECK MAX YELLOW\n", 0}, {"CHECK MIN YELLOW\n", 0}}},
    {"MaxRedSixtyEndsTheAcceptanceOnce", 0, 60, 0, 0, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {3000, 1, 0, 0}, {63000, 1, 0, 1}, {63001, 1, 0, 0}, {64000, 1, 0, 0}, {65000, 0, 0, 0},
      {66000, 1, 0, 0}, {66001, 1, 0, 1}},
     {{kTooLong, 1}, {kAccepted, 2}, {kTooLongNegated, 0}}},
    {"MaxRedSixtyNegated", 1, 60, 100, 0, 0, true, true, Wiring::TwoBoards,
     {{0, 1, 0, 0}, {3000, 0, 1, 0}, {63000, 0, 1, 1}, {63001, 0, 1, 0}, {64000, 0, 1, 0}},
     {{kTooLongNegated, 1}, {"Rilevata attivazione rosso NEGATA\n", 1}, {kOnset, 1}, {kTooLong, 0},
      {"CHECK MAX YELLOW\n", 0}}},
    {"MaxRedZeroEndsAtTheNextUpdate", 0, 3600, 0, 0, 0, true, true, Wiring::TwoBoards,
     {{3000, 1, 0, 0}, {3000, 1, 0, 0}, {3001, 1, 0, 0}, {9000, 1, 0, 0}}, {{kTooLong, 1}}, true},
    {"MaxRedZeroNegatedHasNoLimit", 1, 3600, 0, 0, 0, true, true, Wiring::TwoBoards,
     {{0, 1, 1, 0}, {3000, 0, 1, 0}, {3001, 0, 1, 1}, {900000, 0, 1, 1}}, {{kTooLongNegated, 0}}, true},
    {"DelayFifteenOpensAfterOneAndAHalfSeconds", 0, 3600, 0, 0, 15, true, true, Wiring::TwoBoards,
     {{3000, 1, 0, 0}, {4500, 1, 0, 0}, {4501, 1, 0, 1}}, {}},
    {"NegativeDelayNeverOpens", 0, 3600, 0, 0, -5, true, true, Wiring::TwoBoards,
     {{3000, 1, 0, 0}, {3001, 1, 0, 0}, {600000, 1, 0, 0}}, {{kAccepted, 1}}},
    {"ValueTwoIsNoLampAndTheFollowingOneNoOnset", 0, 3600, 0, 0, 0, true, true, Wiring::TwoBoards,
     {{3000, 2, 0, 0}, {3500, 1, 0, 0}, {4000, 1, 0, 0}, {4500, 0, 0, 0}, {5000, 1, 0, 0}, {5001, 1, 0, 1}},
     {{kOnset, 1}}},
    {"WithoutARedPinOnlyMotionCounts", 0, 3600, 0, 0, 0, false, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {3000, 1, 0, 0}, {3001, 1, 0, 0}}, {{kNoRed, 3}, {kOnset, 0}}},
    {"RedRunsBeforeYellowOnOneBoard", 0, 3600, 0, 20, 0, true, true, Wiring::OneBoard,
     {{0, 0, 0, 0}, {2500, 1, 1, 0}, {2501, 1, 1, 1}}, {{"YELLOWTIME:2500 MIN:20 MAX:-1\n", 1}}},
    {"BoardOrderDecidesAcrossBoards", 0, 3600, 0, 20, 0, true, true, Wiring::YellowBoardFirst,
     {{0, 0, 0, 0}, {2500, 1, 1, 0}, {2501, 1, 1, 0}}, {{"YELLOWTIME:0 MIN:20 MAX:-1\n", 1}, {kRejected, 1}}},
    {"NegatedIgnoresALampLitAtStart", 1, 3600, 0, 0, 0, true, true, Wiring::TwoBoards,
     {{0, 0, 1, 0}, {1000, 0, 1, 0}, {2000, 1, 1, 0}, {3000, 0, 1, 0}, {3001, 0, 1, 1}}, {{kOnset, 1}}},
    {"DirectTakesALampLitAtStartAsAnOnset", 0, 3600, 5, 0, 0, true, true, Wiring::TwoBoards,
     {{4000, 1, 0, 0}, {4001, 1, 0, 1}}, {{"YELLOWTIME:4000 MIN:-1 MAX:5\n", 1}}},
    // The yellow onset before the tick counter wraps, the red onset and the opening after it.
    {"OnsetsAcrossTheTickWrap", 0, 3600, 5, 20, 15, true, true, Wiring::TwoBoards,
     {{1000, 0, 1, 0}, {4000, 1, 0, 0}, {5500, 1, 0, 0}, {5501, 1, 0, 1}},
     {{"YELLOWTIME:3000 MIN:20 MAX:5\n", 1}, {kAccepted, 1}}, false, 0xFFFFF800u},
};

// Holds nothing: each case builds its own clock and trigger, so no phase carries over to the next.
class PhaseGateLogic : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseGateLogic, StateFollowsTheLamps)
{
    const PhaseCase& c = GetParam();
    // The trigger is built and configured 777 ms before Start. Times counted from that earlier
    // tick instead of from Start would miss the expected numbers.
    ManualClock clock(c.start - 777);
    MyTrigger t(clock);
    wxString s;
    // Pin and board numbers must match what Pins writes: red is 2 on Lights, yellow 3 on Lights or
    // 5 on Aux. ROIDEF 0 leaves no detection area, so motion does not gate an accepted phase.
    s << "<REDBOARD>Lights<\\REDBOARD><REDPIN>" << (c.redPin ? 2 : -1) << "<\\REDPIN>"
      << "<YELLOWBOARD>" << (c.wiring == Wiring::OneBoard ? "Lights" : "Aux") << "<\\YELLOWBOARD>"
      << "<YELLOWPIN>" << (!c.yellowPin ? -1 : c.wiring == Wiring::OneBoard ? 3 : 5) << "<\\YELLOWPIN>"
      << "<LOGIC>" << c.logic << "<\\LOGIC><MAXRED>" << c.maxRed << "<\\MAXRED><MAXYELLOW>" << c.maxYellow
      << "<\\MAXYELLOW><MINYELLOW>" << c.minYellow << "<\\MINYELLOW><DELAYRED>" << c.delay << "<\\DELAYRED>"
      << "<MOTSENS>25<\\MOTSENS><MOTPERS>250<\\MOTPERS><ROIDEF>0<\\ROIDEF>";
    ASSERT_EQ(0, t.SetSettings(s));
    // Written straight into the record because SetSettings would turn a 0 in the text into -1, and
    // RedStep treats the two differently in direct logic.
    if (c.zeroMaxRed) t.record().phase.maxRed = 0;
    // Set before Start, which takes this tick as both onsets.
    clock.Set(c.start);
    t.Start("T1", 1);

    testing::internal::CaptureStderr();
    std::vector<int> states;
    for (const Update& u : c.updates) {
        // The sum may wrap. The start 0xFFFFF800 lies 2048 ms before the wrap, so yellow at 1000
        // comes before it and red at 4000 after it, at tick 1952. The unsigned difference is still
        // 3000.
        clock.Set(c.start + u.at);
        // A null frame returns at once, so the motion state stays 0 and the expected states come
        // from the phases alone.
        t.ProcessFrame(nullptr, 0, 0, 1);
        t.SetPinStates(Pins(c.wiring, u.red, u.yellow));
        states.push_back(t.GetTriggerState());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // EXPECT instead of ASSERT lets one run report each wrong update of a case along with its
    // time.
    for (size_t i = 0; i < c.updates.size(); ++i)
        EXPECT_EQ(c.updates[i].state, states[i]) << "update " << i << " at " << c.updates[i].at << " ms";
    for (const auto& line : c.lines) EXPECT_EQ(line.second, Count(err, line.first)) << line.first << "in:\n" << err;
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PhaseGateLogic, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PhaseCase>& i) { return std::string(i.param.name); });

// Damaged or foreign pin texts: what reaches the red step shows in the last red value.
struct TextCase {
    const char* name;
    const char* text;
    int lastRed;   // 7: the text ran no red step
};

// Lets a failure show the case name for the parameter.
std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.name; }

class PhaseGatePinText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PhaseGatePinText, MalformedPartsAreSkipped)
{
    ManualClock clock(50);
    MyTrigger t(clock);
    // A yellow pin of -1 gives no yellow steps and skips the yellow checks, so only the red pin's
    // entries matter here.
    t.SetSettings("<REDBOARD>Lights<\\REDBOARD><REDPIN>2<\\REDPIN><YELLOWBOARD>none<\\YELLOWBOARD>"
                  "<YELLOWPIN>-1<\\YELLOWPIN>");
    t.Start("T1", 1);
    // Set after Start, which would clear it. RedStep stores its value as its last act, so a
    // remaining 7 means that no red step ran.
    t.record().phase.lastRed = 7;
    testing::internal::CaptureStderr();
    t.SetPinStates(wxString::FromUTF8(GetParam().text));
    // Ends the capture and drops the diagnostics. It has to end here, since the next case starts a
    // capture of its own.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetParam().lastRed, t.record().phase.lastRed) << GetParam().text;
}

// Results other than 7 give the last value that reached the red step. NoValue expects 7 and not 0,
// so a missing VALUE is skipped and not read as a number, whereas "on" is present and reads 0. IDs
// are compared as numbers: "+2" is pin 2, and 12 is not. With two entries for pin 2 both run and
// the later 5 remains. Two boards of one name are both scanned, so the second one's 0 wins. A
// stray closing tag in front hides even the good board after it.
INSTANTIATE_TEST_SUITE_P(Cases, PhaseGatePinText, ::testing::Values(
    TextCase{"WellFormed", "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 1},
    TextCase{"NoName", "<BOARD><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 7},
    TextCase{"NameNotClosed", "<BOARD><NAME>Lights<PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 7},
    TextCase{"NameOtherCase", "<BOARD><NAME>lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 7},
    TextCase{"NoValue", "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><\\PIN><\\BOARD>", 7},
    TextCase{"ValueNotANumber", "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>on<\\VALUE><\\PIN><\\BOARD>", 0},
    TextCase{"ValueLeadingDigits", "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE> 1x<\\VALUE><\\PIN><\\BOARD>", 1},
    TextCase{"IdWithSign", "<BOARD><NAME>Lights<\\NAME><PIN><ID>+2<\\ID><VALUE>3<\\VALUE><\\PIN><\\BOARD>", 3},
    TextCase{"OtherPinOnly", "<BOARD><NAME>Lights<\\NAME><PIN><ID>12<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 7},
    TextCase{"EveryEntryOfThePinRuns",
             "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>4<\\VALUE><\\PIN>"
             "<PIN><ID>2<\\ID><VALUE>5<\\VALUE><\\PIN><\\BOARD>", 5},
    TextCase{"BrokenEntryThenGoodOne",
             "<BOARD><NAME>Lights<\\NAME><PIN><VALUE>4<\\VALUE><\\PIN>"
             "<PIN><ID>2<\\ID><VALUE>5<\\VALUE><\\PIN><\\BOARD>", 5},
    TextCase{"StrayClosingTagEndsTheScan",
             "<\\BOARD><BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>", 7},
    TextCase{"SecondBoardOfTheSameName",
             "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>"
             "<BOARD><NAME>Lights<\\NAME><PIN><ID>2<\\ID><VALUE>0<\\VALUE><\\PIN><\\BOARD>", 0},
    TextCase{"Empty", "", 7}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// The text holds an entry with ID -1, equal to the configured pin. What keeps the 7 is the check
// in ScanPins that leaves before any entry is compared.
TEST(PhaseGatePins, NoRedPinWatchesNoEntry)
{
    ManualClock clock(50);
    MyTrigger t(clock);
    t.SetSettings("<REDBOARD>Lights<\\REDBOARD><REDPIN>-1<\\REDPIN>");
    t.record().phase.lastRed = 7;
    t.SetPinStates("<BOARD><NAME>Lights<\\NAME><PIN><ID>-1<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>");
    EXPECT_EQ(7, t.record().phase.lastRed);
}

// An absent REDPIN reads as 0 and not as -1, so pin 0 of Lights becomes the red pin. Its value 1
// is an onset, with the yellow checks skipped because of YELLOWPIN -1, and the absent MAXRED and
// DELAYRED give no limit and no delay.
TEST(PhaseGatePins, MissingRedPinKeySelectsPinZero)
{
    ManualClock clock(50);
    MyTrigger t(clock);
    t.SetSettings("<REDBOARD>Lights<\\REDBOARD><YELLOWPIN>-1<\\YELLOWPIN>");
    t.Start("T1", 1);
    testing::internal::CaptureStderr();
    t.SetPinStates(Board("Lights", {{0, 1}, {1, 0}}));
    // The delay check is strict, so even a delay of 0 needs one millisecond after the onset.
    clock.Advance(1);
    const int state = t.GetTriggerState();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, state);
}

// The first red comes 3000 ms after yellow lit up, above the minimum of 2000, and opens. The
// second Start then has to drop that acceptance and forget the old yellow onset, or the lamp that
// is still lit would be accepted again.
TEST(PhaseGatePins, StartEndsAnAcceptedPhaseAndRestartsTheClocks)
{
    ManualClock clock(50);
    MyTrigger t(clock);
    t.SetSettings("<REDBOARD>Lights<\\REDBOARD><REDPIN>2<\\REDPIN><YELLOWBOARD>Aux<\\YELLOWBOARD>"
                  "<YELLOWPIN>5<\\YELLOWPIN><MINYELLOW>20<\\MINYELLOW>");
    t.Start("T1", 1);
    testing::internal::CaptureStderr();
    t.SetPinStates(Pins(Wiring::TwoBoards, 0, 1));
    clock.Advance(3000);
    t.SetPinStates(Pins(Wiring::TwoBoards, 1, 0));
    clock.Advance(1);
    EXPECT_EQ(1, t.GetTriggerState());
    t.Start("T1", 1);
    EXPECT_EQ(0, t.GetTriggerState());
    // Lamp still lit: an onset again, its yellow time measured from the new start (too short).
    clock.Advance(100);
    // Yellow reads 0 here, so no new yellow onset is set and the 100 ms count from Start. That is
    // below 2000, and the phase is refused.
    t.SetPinStates(Pins(Wiring::TwoBoards, 1, 0));
    clock.Advance(1);
    EXPECT_EQ(0, t.GetTriggerState());
    const std::string err = testing::internal::GetCapturedStderr();
    // MAX is -1 because the text has no MAXYELLOW, which reads 0 and is stored as no limit.
    EXPECT_EQ(1, Count(err, "YELLOWTIME:100 MIN:20 MAX:-1\n")) << err;
}

}  // namespace
