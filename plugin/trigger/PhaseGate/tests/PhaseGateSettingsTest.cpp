/*
 * Checks which settings the trigger keeps from a text given to SetSettings, reading them back
 * through GetSettings and, for the threshold, the images and the live and saved areas, straight
 * from its record. Every test builds its own clock and trigger, so no state passes between tests.
 * Full and the two corner arrays supply texts with known values, while the parameterized suites
 * vary one key at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MyTrigger.h"
#include "TaggedText.h"

namespace {

using phasegate::MyTrigger;
using trigger::AreaPoint;

const wxString kReset = "<RESET><\\RESET>";

std::string Text(MyTrigger& t) { return t.GetSettings(0).ToStdString(); }

// A full settings text as the plug-in writes it.
wxString Full(const char* redBoard, int redPin, int maxRed, int sens, int roidef, int dir, const int wire[8])
{
    wxString t = "<TRIGGERPLUGIN>\n";
    // The keys stand in the order GetSettings writes them, because the round trip compares whole
    // strings. The fixed values differ from what a reset writes (LOGIC 1 against 0, MOTPERS 900
    // against 250), so a key that is lost shows up.
    t << "<REDBOARD>" << redBoard << "<\\REDBOARD>\n<REDPIN>" << redPin << "<\\REDPIN>\n"
      << "<YELLOWBOARD>IO 2<\\YELLOWBOARD>\n<YELLOWPIN>3<\\YELLOWPIN>\n<LOGIC>1<\\LOGIC>\n"
      << "<MAXRED>" << maxRed << "<\\MAXRED>\n<MAXYELLOW>6<\\MAXYELLOW>\n<MINYELLOW>25<\\MINYELLOW>\n"
      << "<DELAYRED>-4<\\DELAYRED>\n<MOTSENS>" << sens << "<\\MOTSENS>\n<MOTPERS>900<\\MOTPERS>\n"
      << "<ROIDEF>" << roidef << "<\\ROIDEF>\n<ROIDIR>" << dir << "<\\ROIDIR>\n";
    // The array holds x and y in turn: for i = 2 the indexes are 4 and 5, so kWireA gives WIRE03X
    // 880 and WIRE03Y 950.
    for (int i = 0; i < 4; ++i)
        t << wxString::Format("<WIRE%02dX>%d<\\WIRE%02dX>\n<WIRE%02dY>%d<\\WIRE%02dY>\n", i + 1, wire[2 * i], i + 1,
                              i + 1, wire[2 * i + 1], i + 1);
    t << "<\\TRIGGERPLUGIN>\n";
    return t;
}

// All eight numbers differ, so a swapped axis or corner changes the text. kWireB shares none of
// them, which makes a leftover point visible.
const int kWireA[8] = {100, 200, 900, 210, 880, 950, 120, 940};
const int kWireB[8] = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(PhaseGateSettings, ResetWritesEveryKeyInOrder)
{
    ManualClock clock;
    MyTrigger t(clock);
    // The return value tells the two kinds of text apart: 1 for a reset, 0 for a text of keys.
    EXPECT_EQ(1, t.SetSettings(kReset));
    // MINYELLOW 0 is the fresh trigger's own value, since a reset leaves that key alone. A text
    // with MINYELLOW 0 would be stored as -1.
    EXPECT_EQ("<TRIGGERPLUGIN>\n"
              "<REDBOARD>no board<\\REDBOARD>\n<REDPIN>-1<\\REDPIN>\n"
              "<YELLOWBOARD>no board<\\YELLOWBOARD>\n<YELLOWPIN>-1<\\YELLOWPIN>\n"
              "<LOGIC>0<\\LOGIC>\n<MAXRED>3600<\\MAXRED>\n<MAXYELLOW>160<\\MAXYELLOW>\n"
              "<MINYELLOW>0<\\MINYELLOW>\n<DELAYRED>0<\\DELAYRED>\n<MOTSENS>25<\\MOTSENS>\n"
              "<MOTPERS>250<\\MOTPERS>\n<ROIDEF>0<\\ROIDEF>\n<ROIDIR>0<\\ROIDIR>\n"
              "<WIRE01X>0<\\WIRE01X>\n<WIRE01Y>0<\\WIRE01Y>\n<WIRE02X>0<\\WIRE02X>\n<WIRE02Y>0<\\WIRE02Y>\n"
              "<WIRE03X>0<\\WIRE03X>\n<WIRE03Y>0<\\WIRE03Y>\n<WIRE04X>0<\\WIRE04X>\n<WIRE04Y>0<\\WIRE04Y>\n"
              "<\\TRIGGERPLUGIN>\n",
              Text(t));
    // The formula would give (100 - 25) * 20 / 100 + 2 = 17 for the sensitivity of 25 that the
    // reset stores.
    EXPECT_FLOAT_EQ(7.0f, t.record().threshold.load()) << "set directly, not by the formula";
}

TEST(PhaseGateSettings, RoundTripIsUnchanged)
{
    ManualClock clock;
    MyTrigger t(clock);
    const wxString full = Full("Board A", 7, 45, 60, 1, 2, kWireA);
    EXPECT_EQ(0, t.SetSettings(full));
    EXPECT_EQ(full.ToStdString(), Text(t));
    // A second trigger reads what the first one wrote, which proves that the written text is
    // itself valid input.
    MyTrigger again(clock);
    again.SetSettings(t.GetSettings(0));
    EXPECT_EQ(full.ToStdString(), Text(again));
}

TEST(PhaseGateSettings, ResetKeepsMinimumYellowAndTheArea)
{
    ManualClock clock;
    MyTrigger t(clock);
    t.SetSettings(Full("B", 1, 45, 60, 1, 2, kWireA));
    // Motion state and images are planted by hand, without any frame, so that the reset has
    // something to drop.
    t.record().motionState = 1;
    t.record().areaImage = cv::Mat(200, 200, CV_8UC1, cv::Scalar(3));
    t.record().viewCrop = cv::Mat(20, 20, CV_8UC3);
    // Keys beside the reset command are ignored: a reset only.
    EXPECT_EQ(1, t.SetSettings("<MAXRED>9<\\MAXRED>" + kReset + "<MOTSENS>100<\\MOTSENS>"));
    // MAXRED must be neither the 45 of the first text nor the 9 beside the reset, and MOTSENS
    // neither 60 nor 100. The keys that survive still carry the values from Full.
    const wxString s = t.GetSettings(0);
    EXPECT_EQ(3600, GetTagInt(s, "MAXRED"));
    EXPECT_EQ(25, GetTagInt(s, "MOTSENS"));
    EXPECT_EQ(25, GetTagInt(s, "MINYELLOW"));
    EXPECT_EQ(1, GetTagInt(s, "ROIDEF"));
    EXPECT_EQ(2, GetTagInt(s, "ROIDIR"));
    EXPECT_EQ(950, GetTagInt(s, "WIRE03Y"));
    EXPECT_EQ(0, t.record().motionState.load());
    EXPECT_TRUE(t.record().areaImage.empty());
    EXPECT_TRUE(t.record().viewCrop.empty());
    // Sensitivity 60 had set the threshold to 40 * 20 / 100 + 2 = 10, so 7 can only come from the
    // reset.
    EXPECT_FLOAT_EQ(7.0f, t.record().threshold.load());
}

struct LimitCase {
    const char* key;
    const char* value;   // nullptr: the key is missing
    // The number expected back from GetSettings, not the one sent.
    int stored;
};

// GoogleTest uses this to print a failing case. The null check matters because streaming a null
// char pointer is undefined.
std::ostream& operator<<(std::ostream& os, const LimitCase& c)
{
    return os << c.key << "=" << (c.value ? c.value : "(missing)");
}

class PhaseGateLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PhaseGateLimits, ZeroOrLessSwitchesTheLimitOff)
{
    ManualClock clock;
    MyTrigger t(clock);
    wxString text = "<REDBOARD>B<\\REDBOARD>";
    // A null value leaves the tag out altogether, which is a different input from a tag holding 0.
    if (GetParam().value) text << "<" << GetParam().key << ">" << GetParam().value << "<\\" << GetParam().key << ">";
    t.SetSettings(text);
    EXPECT_EQ(GetParam().stored, GetTagInt(t.GetSettings(0), GetParam().key));
}

// A missing key reads as 0, as the REDPIN case shows. The limits then turn that 0 into -1, while
// pin, logic and delay keep their number.
INSTANTIATE_TEST_SUITE_P(Cases, PhaseGateLimits, ::testing::Values(
    LimitCase{"MAXRED", "0", -1}, LimitCase{"MAXYELLOW", "-5", -1}, LimitCase{"MINYELLOW", "0", -1},
    LimitCase{"MAXRED", "1", 1}, LimitCase{"MAXYELLOW", "1", 1}, LimitCase{"MINYELLOW", "1", 1},
    LimitCase{"MAXRED", nullptr, -1}, LimitCase{"MINYELLOW", nullptr, -1},
    // Delay and logic are taken as they are.
    LimitCase{"DELAYRED", "-3", -3}, LimitCase{"LOGIC", "7", 7}, LimitCase{"REDPIN", nullptr, 0}));

struct SensCase {
    const char* text;
    float threshold;
};

std::ostream& operator<<(std::ostream& os, const SensCase& c) { return os << c.text; }

class PhaseGateThreshold : public ::testing::TestWithParam<SensCase> {};

TEST_P(PhaseGateThreshold, FollowsTheSensitivity)
{
    ManualClock clock;
    MyTrigger t(clock);
    t.SetSettings(GetParam().text);
    EXPECT_FLOAT_EQ(GetParam().threshold, t.record().threshold.load()) << GetParam().text;
}

// Sensitivity 0 gives 100 * 20 / 100 + 2 = 22, and 200 gives -20 + 2 = -18. The smallest int would
// overflow if subtracted from 100 as an int; in floating point the result is about 429496751.6,
// and the nearest float is 429496736.
INSTANTIATE_TEST_SUITE_P(Cases, PhaseGateThreshold, ::testing::Values(
    SensCase{"<MOTSENS>0<\\MOTSENS>", 22.0f}, SensCase{"<MOTSENS>50<\\MOTSENS>", 12.0f},
    SensCase{"<MOTSENS>100<\\MOTSENS>", 2.0f}, SensCase{"<MOTSENS>25<\\MOTSENS>", 17.0f},
    SensCase{"<MOTSENS>200<\\MOTSENS>", -18.0f},   // not limited: the line goes on
    SensCase{"<MOTSENS>-2147483648<\\MOTSENS>", 429496736.0f},
    SensCase{"<RESET><\\RESET>", 7.0f}));

TEST(PhaseGateSettings, SecondTextReplacesThePointsOfBothAreas)
{
    ManualClock clock;
    MyTrigger t(clock);
    t.SetSettings(Full("B", 1, 45, 60, 1, 2, kWireA));
    t.SetSettings(Full("B", 1, 45, 60, 1, 5, kWireB));
    // Exactly four points: the second text must replace the first one's corners, not append to
    // them.
    const std::vector<AreaPoint> expected = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    EXPECT_EQ(expected, t.record().livePoints);
    EXPECT_EQ(expected, t.record().savedPoints);
    EXPECT_EQ(5, t.record().liveDirection);
    EXPECT_EQ(5, t.record().savedDirection);
    EXPECT_EQ(Full("B", 1, 45, 60, 1, 5, kWireB).ToStdString(), Text(t));
}

TEST(PhaseGateSettings, AreaFlagZeroEmptiesTheLiveAreaOnly)
{
    ManualClock clock;
    MyTrigger t(clock);
    t.SetSettings(Full("B", 1, 45, 60, 1, 2, kWireA));
    // Direction 9 and the kWireB corners are sent along with a flag of 0, so the checks below also
    // prove that they are not read.
    t.SetSettings(Full("B", 1, 45, 60, 0, 9, kWireB));
    EXPECT_EQ(0, t.record().liveAreaDefined.load());
    EXPECT_EQ(0, t.record().savedAreaDefined);
    EXPECT_TRUE(t.record().livePoints.empty());
    EXPECT_EQ(0, t.record().liveDirection);
    // The saved area of the first text is still held, but the text shows none.
    ASSERT_EQ(4u, t.record().savedPoints.size());
    // The size assertion above ends the test early if the points are gone, so this index stays in
    // range.
    EXPECT_EQ((AreaPoint{100, 200}), t.record().savedPoints[0]);
    EXPECT_EQ(2, t.record().savedDirection);
    const wxString s = t.GetSettings(0);
    EXPECT_EQ(0, GetTagInt(s, "ROIDEF"));
    EXPECT_EQ(0, GetTagInt(s, "ROIDIR"));
    // The whole tag is searched for because GetTagInt would also return 0 for a key that is not
    // there.
    for (const char* key : {"WIRE01X", "WIRE01Y", "WIRE02X", "WIRE02Y", "WIRE03X", "WIRE03Y", "WIRE04X", "WIRE04Y"}) {
        EXPECT_TRUE(s.Contains(wxString("<") + key + ">0<\\" + key + ">")) << key;
    }
}

TEST(PhaseGateSettings, DescribesItself)
{
    ManualClock clock;
    MyTrigger t(clock);
    EXPECT_EQ("PhaseGate", t.GetType());
    EXPECT_EQ("Trigger from board pin for Traffic light", t.GetName());
    EXPECT_EQ("The trigger signal is connected to a pin of a board", t.GetDescription());
    EXPECT_EQ(1, t.HasOwnSettingsDialog());   // the dialog itself: the trigger dialog suite
    // Stopping must leave the settings as they were, so the text is taken before and compared
    // after.
    const wxString before = t.GetSettings(0);
    EXPECT_EQ(0, t.Stop("T1", 3));
    EXPECT_EQ(before, t.GetSettings(0));
}

}  // namespace
