// What the settings dialog's grid does to the running traffic-light trigger: applying
// the values, saving or restoring the drawn area, and the lamps of a pin-state answer.
#include <gtest/gtest.h>

#include "FrameworkSettings.h"
#include "GridValues.h"
#include "MyTrigger.h"
#include "PinAnswer.h"

namespace {

using phasegate::GridValues;
using phasegate::MyTrigger;
using trigger::AreaPoint;

// The same four corners, in the same order, as WIRE01 to WIRE04 in the fixture's settings text.
const std::vector<AreaPoint> kOld{{100, 100}, {900, 100}, {900, 900}, {100, 900}};
const std::vector<AreaPoint> kDrawn{{200, 300}, {800, 300}, {850, 700}, {150, 700}};

// A trigger whose settings text holds kOld; the dialog then drew kDrawn.
class PhaseGateGrid : public ::testing::Test {
protected:
    PhaseGateGrid() : trigger(clock)
    {
        // LOGIC and DELAYRED are left out and read as 0, so the trigger starts with direct logic
        // and no delay.
        trigger.SetSettings(
            "<REDBOARD>IO<\\REDBOARD><REDPIN>2<\\REDPIN><YELLOWBOARD>IO<\\YELLOWBOARD><YELLOWPIN>3<\\YELLOWPIN>"
            "<MAXRED>60<\\MAXRED><MAXYELLOW>5<\\MAXYELLOW><MINYELLOW>20<\\MINYELLOW><MOTSENS>25<\\MOTSENS>"
            "<MOTPERS>250<\\MOTPERS><ROIDEF>1<\\ROIDEF><ROIDIR>1<\\ROIDIR>"
            "<WIRE01X>100<\\WIRE01X><WIRE01Y>100<\\WIRE01Y><WIRE02X>900<\\WIRE02X><WIRE02Y>100<\\WIRE02Y>"
            "<WIRE03X>900<\\WIRE03X><WIRE03Y>900<\\WIRE03Y><WIRE04X>100<\\WIRE04X><WIRE04Y>900<\\WIRE04Y>");
        auto& r = trigger.record();
        std::lock_guard<std::mutex> area(r.areaLock);
        // Only the live fields change. The saved area stays kOld, and this difference is what the
        // apply and restore tests rely on.
        r.livePoints = kDrawn;
        r.liveDirection = 0;
    }
    // Declared before the trigger, which holds a reference to it: members are built in this order
    // and destroyed in reverse.
    ManualClock clock{1000};
    MyTrigger trigger;
};

}  // namespace

TEST_F(PhaseGateGrid, TheGridOpensWithTheRunningValues)
{
    // Positive limits pass through SetSettings unchanged, so the numbers expected here are those
    // of the fixture's text.
    const GridValues v = phasegate::CurrentValues(trigger.record());
    EXPECT_EQ(v.redBoard, "IO");
    EXPECT_EQ(v.redPin, 2);
    EXPECT_EQ(v.yellowPin, 3);
    EXPECT_EQ(v.maxRed, 60);
    EXPECT_EQ(v.maxYellow, 5);
    EXPECT_EQ(v.minYellow, 20);
    EXPECT_EQ(v.sensitivity, 25);
    EXPECT_EQ(v.persistence, 250);
}

TEST_F(PhaseGateGrid, ApplyStoresEveryValueAndSavesTheDrawnArea)
{
    // Starting from the running values leaves the fields not set below, such as the yellow board
    // and maxRed, as they were.
    GridValues v = phasegate::CurrentValues(trigger.record());
    v.redBoard = "NO BOARD";
    v.redPin = -1;
    v.logic = 1;
    v.minYellow = 35;
    v.delay = 15;
    v.sensitivity = 50;
    v.persistence = 400;
    phasegate::ApplyGridValues(v, trigger.record());
    // Reading back through GetSettings shows that the values also reach the text, not just the
    // fields in memory.
    const wxString text = trigger.GetSettings(0);
    EXPECT_TRUE(text.Contains("<REDBOARD>NO BOARD<\\REDBOARD>"));
    EXPECT_TRUE(text.Contains("<REDPIN>-1<\\REDPIN>"));
    EXPECT_TRUE(text.Contains("<LOGIC>1<\\LOGIC>"));
    EXPECT_TRUE(text.Contains("<MINYELLOW>35<\\MINYELLOW>"));
    EXPECT_TRUE(text.Contains("<DELAYRED>15<\\DELAYRED>"));
    EXPECT_TRUE(text.Contains("<MOTPERS>400<\\MOTPERS>"));
    EXPECT_TRUE(text.Contains("<ROIDIR>0<\\ROIDIR>"));
    // The second corner's x is 800 in kDrawn and 900 in kOld, and the fourth corner's y is 700
    // against 900, so these two keys tell which area was saved.
    EXPECT_TRUE(text.Contains("<WIRE02X>800<\\WIRE02X>"));
    EXPECT_TRUE(text.Contains("<WIRE04Y>700<\\WIRE04Y>"));
    // Decide compares with the stored threshold, so the new sensitivity of 50 has to be turned
    // into one when the values are applied.
    EXPECT_FLOAT_EQ(trigger.record().threshold.load(), 12.0f);
    EXPECT_EQ(trigger.record().savedPoints, kDrawn);
}

TEST_F(PhaseGateGrid, LimitsOfZeroOrLessAreStoredAsNoLimit)
{
    GridValues v = phasegate::CurrentValues(trigger.record());
    // Covers both zero and a negative number; each must end up as -1.
    v.maxRed = 0;
    v.maxYellow = -5;
    v.minYellow = 0;
    phasegate::ApplyGridValues(v, trigger.record());
    EXPECT_EQ(trigger.record().phase.maxRed, -1);
    EXPECT_EQ(trigger.record().phase.maxYellow, -1);
    EXPECT_EQ(trigger.record().phase.minYellow, -1);
    // The same as after the project is reopened with that text.
    const wxString text = trigger.GetSettings(0);
    MyTrigger reopened(clock);
    reopened.SetSettings(text);
    // SetSettings maps 0 to -1. Had the grid stored a plain 0, the first text would say 0, the
    // second -1, and the comparison would fail.
    EXPECT_EQ(reopened.GetSettings(0), text);
}

TEST_F(PhaseGateGrid, RestoringPutsTheSavedAreaBack)
{
    auto& r = trigger.record();
    // Cleared first, so that the 1 expected below can only come from the saved area, which the
    // settings text defined with ROIDEF 1.
    r.liveAreaDefined = 0;
    {
        std::lock_guard<std::mutex> area(r.areaLock);
        // Called with the area lock held, which guards the live points and direction it replaces.
        trigger::RestoreSavedArea(r);
    }
    EXPECT_EQ(r.liveAreaDefined.load(), 1);
    EXPECT_EQ(r.livePoints, kOld);
    EXPECT_EQ(r.liveDirection, 1);
}

TEST_F(PhaseGateGrid, APinAnswerLightsTheLampsOfTheRecordsPins)
{
    PinLamps lamps;
    // A value no answer here contains: reading 0 afterwards proves that an empty answer overwrites
    // the lamp.
    lamps.red = 9;
    ASSERT_TRUE(phasegate::LampsFromAnswer("", trigger.record(), lamps));
    EXPECT_EQ(lamps.red, 0);
    EXPECT_EQ(lamps.yellow, 0);
    // Green has no pin of its own. It is lit because red and yellow both read 0, and goes out
    // below when yellow reads 1.
    EXPECT_EQ(lamps.green, 1);

    ASSERT_TRUE(phasegate::LampsFromAnswer(
        "<BOARD><NAME>IO<\\NAME><PIN><ID>2<\\ID><VALUE>0<\\VALUE><\\PIN><PIN><ID>3<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>",
        trigger.record(), lamps));
    EXPECT_EQ(lamps.red, 0);
    EXPECT_EQ(lamps.yellow, 1);
    EXPECT_EQ(lamps.green, 0);

    // Without a red pin the answers leave the lamps as they are.
    trigger.SetSettings("<REDPIN>-1<\\REDPIN>");
    PinLamps untouched;
    untouched.red = 5;
    // The entry's ID equals the red pin's -1, so a plain comparison would match it. The false
    // result has to come from the check for a negative pin.
    EXPECT_FALSE(phasegate::LampsFromAnswer(
        "<BOARD><NAME><\\NAME><PIN><ID>-1<\\ID><VALUE>0<\\VALUE><\\PIN><\\BOARD>", trigger.record(), untouched));
    EXPECT_EQ(untouched.red, 5);
}
