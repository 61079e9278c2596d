// Motion as the traffic-light trigger decides it, through the lane's operations.
#include <gtest/gtest.h>

#include <vector>

#include "MyTrigger.h"

namespace {

using phasegate::MyTrigger;

// Whole-crop area, sensitivity 25 (threshold 17), persistence 250 ms, no red pin.
const wxString kMotionOnly =
    "<REDPIN>-1<\\REDPIN><YELLOWPIN>-1<\\YELLOWPIN><MOTSENS>25<\\MOTSENS><MOTPERS>250<\\MOTPERS>"
    "<ROIDEF>1<\\ROIDEF><WIRE01X>0<\\WIRE01X><WIRE01Y>0<\\WIRE01Y><WIRE02X>1000<\\WIRE02X><WIRE02Y>0<\\WIRE02Y>"
    "<WIRE03X>1000<\\WIRE03X><WIRE03Y>1000<\\WIRE03Y><WIRE04X>0<\\WIRE04X><WIRE04Y>1000<\\WIRE04Y>";

class PhaseGateMotion : public ::testing::Test {
protected:
    PhaseGateMotion() : clock_(5000), t_(clock_)
    {
        t_.SetSettings(kMotionOnly);
        t_.Start("T1", 1);
    }
    // One lane crop of one grey level, 120 x 90.
    void Frame(int level)
    {
        std::vector<unsigned char> px(120 * 90, static_cast<unsigned char>(level));
        t_.ProcessFrame(px.data(), 120, 90, 1);
    }
    int State()
    {
        testing::internal::CaptureStderr();   // the no-red-pin line of every query
        const int s = t_.GetTriggerState();
        testing::internal::GetCapturedStderr();
        return s;
    }
    ManualClock clock_;
    MyTrigger t_;
};

TEST_F(PhaseGateMotion, ValueEqualToTheThresholdIsNoMotion)
{
    Frame(0);
    Frame(17);   // a uniform step of 17 measures exactly 17.0
    EXPECT_FLOAT_EQ(17.0f, t_.record().motionValue.load());
    EXPECT_EQ(0, State());
    Frame(35);
    EXPECT_FLOAT_EQ(18.0f, t_.record().motionValue.load());
    EXPECT_EQ(1, State());
}

TEST_F(PhaseGateMotion, PersistenceHoldsMotionForItsMilliseconds)
{
    Frame(0);
    Frame(255);
    EXPECT_EQ(1, State());
    clock_.Advance(200);
    Frame(255);
    EXPECT_FLOAT_EQ(0.0f, t_.record().motionValue.load());
    EXPECT_EQ(1, State()) << "200 ms without motion is within the persistence";
    clock_.Advance(50);
    Frame(255);
    EXPECT_EQ(1, State()) << "250 ms is not more than the persistence";
    clock_.Advance(10);
    Frame(255);
    EXPECT_EQ(0, State());
}

TEST_F(PhaseGateMotion, NoAreaClearsTheStateAtOnce)
{
    Frame(0);
    Frame(255);
    ASSERT_EQ(1, State());
    t_.SetSettings("<REDPIN>-1<\\REDPIN><MOTPERS>250<\\MOTPERS><ROIDEF>0<\\ROIDEF>");
    Frame(0);
    EXPECT_EQ(0, State()) << "within the persistence, but the area is gone";
}

TEST_F(PhaseGateMotion, StartDropsTheAreaImages)
{
    Frame(0);
    Frame(255);
    t_.Start("T1", 1);
    EXPECT_EQ(0, State());
    EXPECT_TRUE(t_.record().areaImage.empty());
    Frame(0);   // compared with nothing: no motion from the frame before Start
    EXPECT_FLOAT_EQ(0.0f, t_.record().motionValue.load());
    EXPECT_EQ(0, State());
}

TEST_F(PhaseGateMotion, TinyOrMissingFramesAreSkipped)
{
    Frame(0);
    std::vector<unsigned char> px(400 * 4, 255);
    t_.ProcessFrame(nullptr, 120, 90, 1);
    t_.ProcessFrame(px.data(), 0, 90, 1);
    t_.ProcessFrame(px.data(), 120, -3, 1);
    t_.ProcessFrame(px.data(), 4, 4, 1);   // both sides below 5
    EXPECT_FLOAT_EQ(0.0f, t_.record().motionValue.load());
    EXPECT_EQ(0, State());
    // One side of 4 is still measured (the whole-crop area then spans 399 x 3 pixels: too
    // thin to cut, so the area image stays and shows no motion); a frame of 400 x 40 is cut.
    t_.ProcessFrame(px.data(), 400, 4, 1);
    EXPECT_FLOAT_EQ(0.0f, t_.record().motionValue.load());
    t_.ProcessFrame(px.data(), 40, 40, 1);
    EXPECT_NEAR(255.0f, t_.record().motionValue.load(), 0.01f);
    EXPECT_EQ(1, State());
}

TEST_F(PhaseGateMotion, DialogCropsMeasureUnderTheLockTheirThreadHolds)
{
    std::lock_guard<std::mutex> held(t_.record().imageLock);
    EXPECT_EQ(0, t_.MeasureHoldingImageLock(cv::Mat(90, 120, CV_8UC3, cv::Scalar(0, 0, 0))));
    EXPECT_EQ(0, t_.MeasureHoldingImageLock(cv::Mat(90, 120, CV_8UC3, cv::Scalar(0, 0, 255))));
    // Pure blue weighs about 29 by red-green-blue weights: motion above 17.
    EXPECT_NEAR(29.0f, t_.record().motionValue.load(), 1.0f);
    EXPECT_EQ(1, t_.record().motionState.load());
}

// A red phase with an area reads only while something moves; without one, throughout.
TEST(PhaseGateGate, AcceptedRedPhaseIsGatedByMotionOnlyWithAnArea)
{
    for (int area : {0, 1}) {
        ManualClock clock(100);
        MyTrigger t(clock);
        wxString s = kMotionOnly;
        s.Replace("<REDPIN>-1<\\REDPIN>", "<REDBOARD>L<\\REDBOARD><REDPIN>0<\\REDPIN>");
        if (!area) s.Replace("<ROIDEF>1<\\ROIDEF>", "<ROIDEF>0<\\ROIDEF>");
        t.SetSettings(s);
        t.Start("T1", 1);
        const wxString red = "<BOARD><NAME>L<\\NAME><PIN><ID>0<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>";
        std::vector<unsigned char> dark(100 * 100, 0), bright(100 * 100, 255);
        testing::internal::CaptureStderr();
        t.ProcessFrame(dark.data(), 100, 100, 1);
        t.SetPinStates(red);
        clock.Advance(10);
        t.ProcessFrame(dark.data(), 100, 100, 1);
        t.SetPinStates(red);
        const int still = t.GetTriggerState();
        clock.Advance(10);
        t.ProcessFrame(bright.data(), 100, 100, 1);
        t.SetPinStates(red);
        const int moving = t.GetTriggerState();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(area ? 0 : 1, still) << "area " << area;
        EXPECT_EQ(1, moving) << "area " << area;
    }
}

}  // namespace
