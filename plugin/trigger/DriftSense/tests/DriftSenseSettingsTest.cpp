/*
 * Checks the tagged text that carries the settings: what a reset writes, that a full text comes
 * back unchanged, what missing keys become and which threshold a sensitivity gives. It also pins
 * down that new settings leave a running output alone, while Start clears it. Each test builds its
 * own trigger on a manual clock, so none depends on the order they run in.
 */
#include <gtest/gtest.h>

#include <string>

#include "MyTrigger.h"
#include "TaggedText.h"

namespace {

using driftsense::MyTrigger;

const wxString kReset = "<RESET><\\RESET>";

TEST(DriftSenseSettings, ResetWritesEveryKeyInOrder)
{
    ManualClock clock;
    MyTrigger t(clock);
    EXPECT_EQ(1, t.SetSettings(kReset));
    // Compared as one string, so a change of key order or line breaks fails as well as a wrong
    // value.
    EXPECT_EQ("<TRIGGERPLUGIN>\n"
              "<LOGICMODE>0<\\LOGICMODE>\n<OPMODE>0<\\OPMODE>\n<DELAY>0<\\DELAY>\n<DURATION>4<\\DURATION>\n"
              "<MOTSENS>25<\\MOTSENS>\n<MOTPERS>4<\\MOTPERS>\n<ROIDEF>0<\\ROIDEF>\n<ROIDIR>0<\\ROIDIR>\n"
              "<WIRE01X>0<\\WIRE01X>\n<WIRE01Y>0<\\WIRE01Y>\n<WIRE02X>0<\\WIRE02X>\n<WIRE02Y>0<\\WIRE02Y>\n"
              "<WIRE03X>0<\\WIRE03X>\n<WIRE03Y>0<\\WIRE03Y>\n<WIRE04X>0<\\WIRE04X>\n<WIRE04Y>0<\\WIRE04Y>\n"
              "<\\TRIGGERPLUGIN>\n",
              t.GetSettings(0).ToStdString());
    // The reset stores a threshold of its own; the same sensitivity of 25 read from ordinary
    // settings gives 17.
    EXPECT_FLOAT_EQ(7.0f, t.record().threshold.load());
}

// Each key differs from its reset value, so one that is dropped on the way in or out shows. The
// keys stand in the order GetSettings writes them, which the exact comparison needs.
const char kFull[] =
    "<TRIGGERPLUGIN>\n"
    "<LOGICMODE>1<\\LOGICMODE>\n<OPMODE>1<\\OPMODE>\n<DELAY>15<\\DELAY>\n<DURATION>2<\\DURATION>\n"
    "<MOTSENS>60<\\MOTSENS>\n<MOTPERS>3<\\MOTPERS>\n<ROIDEF>1<\\ROIDEF>\n<ROIDIR>2<\\ROIDIR>\n"
    "<WIRE01X>100<\\WIRE01X>\n<WIRE01Y>150<\\WIRE01Y>\n<WIRE02X>900<\\WIRE02X>\n<WIRE02Y>160<\\WIRE02Y>\n"
    "<WIRE03X>880<\\WIRE03X>\n<WIRE03Y>990<\\WIRE03Y>\n<WIRE04X>90<\\WIRE04X>\n<WIRE04Y>970<\\WIRE04Y>\n"
    "<\\TRIGGERPLUGIN>\n";

TEST(DriftSenseSettings, RoundTripIsUnchangedAndTheResetKeepsTheArea)
{
    ManualClock clock;
    MyTrigger t(clock);
    EXPECT_EQ(0, t.SetSettings(kFull));
    EXPECT_EQ(kFull, t.GetSettings(0).ToStdString());
    // Sensitivity 60 gives 22 - 60 / 5 = 10.
    EXPECT_FLOAT_EQ(10.0f, t.record().threshold.load());
    // Keys beside the reset command are ignored.
    EXPECT_EQ(1, t.SetSettings(wxString(kFull) + kReset));
    const wxString s = t.GetSettings(0);
    EXPECT_EQ(0, GetTagInt(s, "LOGICMODE"));
    EXPECT_EQ(25, GetTagInt(s, "MOTSENS"));
    // These three still hold the values of kFull: the reset puts back the logic and motion values
    // but leaves the area as it was.
    EXPECT_EQ(1, GetTagInt(s, "ROIDEF"));
    EXPECT_EQ(2, GetTagInt(s, "ROIDIR"));
    EXPECT_EQ(970, GetTagInt(s, "WIRE04Y"));
}

struct SensCase {
    const char* text;
    float threshold;
};

// GoogleTest prints the parameter with this when a case fails, instead of the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const SensCase& c) { return os << c.text; }

class DriftSenseThreshold : public ::testing::TestWithParam<SensCase> {};

TEST_P(DriftSenseThreshold, FollowsTheSensitivity)
{
    ManualClock clock;
    MyTrigger t(clock);
    t.SetSettings(GetParam().text);
    EXPECT_FLOAT_EQ(GetParam().threshold, t.record().threshold.load());
}

// The first three lie on threshold = 22 - sensitivity / 5. The text with only OPMODE has no
// sensitivity, which then reads 0 and gives 22 again.
INSTANTIATE_TEST_SUITE_P(Cases, DriftSenseThreshold, ::testing::Values(
    SensCase{"<MOTSENS>0<\\MOTSENS>", 22.0f}, SensCase{"<MOTSENS>50<\\MOTSENS>", 12.0f},
    SensCase{"<MOTSENS>100<\\MOTSENS>", 2.0f}, SensCase{"<OPMODE>1<\\OPMODE>", 22.0f},
    SensCase{"<RESET><\\RESET>", 7.0f}));

TEST(DriftSenseSettings, MissingKeysReadZero)
{
    ManualClock clock;
    MyTrigger t(clock);
    // The reset first puts 4, 25 and 4 into duration, sensitivity and persistence, so the zeros
    // below show that a missing key overwrites the old value.
    t.SetSettings(kReset);
    t.SetSettings("<OPMODE>1<\\OPMODE>");
    const wxString s = t.GetSettings(0);
    for (const char* key : {"LOGICMODE", "DELAY", "DURATION", "MOTSENS", "MOTPERS", "ROIDEF"})
        EXPECT_EQ(0, GetTagInt(s, key)) << key;
    EXPECT_EQ(1, GetTagInt(s, "OPMODE"));
}

TEST(DriftSenseSettings, SettingsLeaveTheOutputLogicRunning)
{
    ManualClock clock(100);
    MyTrigger t(clock);
    t.SetSettings(kFull);
    t.Start("T1", 1);
    driftsense::Record& r = t.record();
    // A run under way, set by hand. The clock stands at 100, so a start stamped anew would not
    // read 77.
    r.counter = 2;
    r.signal = 1;
    r.signalStart = 77;
    r.triggerOutput = 1;
    // Both branches of SetSettings are tried, since each writes the record in its own way.
    t.SetSettings(kFull);
    t.SetSettings(kReset);
    EXPECT_EQ(2, r.counter);
    EXPECT_EQ(1, r.signal);
    EXPECT_EQ(77u, r.signalStart);
    EXPECT_EQ(1, t.GetTriggerState());
    t.Start("T1", 1);
    EXPECT_EQ(0, r.counter);
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ(0u, r.signalStart);
    EXPECT_EQ(0, t.GetTriggerState());
}

TEST(DriftSenseSettings, DescribesItself)
{
    ManualClock clock;
    MyTrigger t(clock);
    EXPECT_EQ("DriftSense", t.GetType());
    EXPECT_EQ("Trigger motion detection", t.GetName());
    EXPECT_EQ("The trigger is connected to motion detection", t.GetDescription());
    EXPECT_EQ(1, t.HasOwnSettingsDialog());
    // This trigger uses no pins, so a board's answer is accepted and ignored.
    EXPECT_EQ(0, t.SetPinStates("<BOARD><NAME>L<\\NAME><PIN><ID>0<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>"));
}

}  // namespace
