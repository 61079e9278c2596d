/*
 * Feeds synthetic frames to MeasureMotion and checks what reaches the decision object and what
 * stays in the trigger record. Each measurement compares the area's image with the one kept from
 * the call before, so most cases send a first frame as the reference and judge the second value.
 * The Recorder stands in for a trigger's decision and also probes the image lock from inside the
 * callbacks. The cases also cover areas that are missing, flat or out of range, and frames that
 * cannot be measured.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "MotionMeasure.h"

namespace {

using trigger::AreaPoint;
using trigger::ImageLock;
using trigger::MeasureMotion;
using trigger::TriggerRecord;

// Records what the measurement handed over, and whether the image lock was held then.
class Recorder : public trigger::MotionDecision {
public:
    explicit Recorder(TriggerRecord& r) : record_(r) {}
    // Both callbacks append to lockHeld, so its last entry belongs to the latest decision of
    // either kind.
    void NoArea() override { ++noArea; lockHeld.push_back(LockedElsewhere()); }
    void Decide(float v) override
    {
        values.push_back(v);
        lockHeld.push_back(LockedElsewhere());
    }
    std::vector<float> values;
    std::vector<bool> lockHeld;
    int noArea = 0;

private:
    // Another thread tries the image lock: it fails while someone holds it.
    bool LockedElsewhere()
    {
        bool got = false;
        // The probe needs its own thread because try_lock on a std::mutex the calling thread
        // already owns is undefined behaviour. A lock it does obtain is given back at once, and
        // the join comes before got is read.
        std::thread t([&] {
            got = record_.imageLock.try_lock();
            if (got) record_.imageLock.unlock();
        });
        t.join();
        return !got;
    }
    TriggerRecord& record_;
};

// Writes the record without a lock, as these tests set the area and measure on the same thread.
void SetArea(TriggerRecord& r, std::vector<AreaPoint> points)
{
    r.liveAreaDefined = 1;
    r.livePoints = std::move(points);
}

// Corners run clockwise from the top left. Being per mille, they cover a crop of whatever size.
const std::vector<AreaPoint> kWholeCrop = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};

// Takes width before height, while the cv::Mat constructor takes rows first.
cv::Mat Grey(int value, int w = 160, int h = 120) { return cv::Mat(h, w, CV_8UC1, cv::Scalar(value)); }

TEST(MotionMeasure, FirstFrameGivesZeroAndIdenticalFramesStayAtZero)
{
    TriggerRecord r;
    SetArea(r, kWholeCrop);
    // A stale value, so that the 0 expected at the end must have been written by the measurement.
    r.motionValue = 42.0f;
    Recorder d(r);
    // A frame with structure, so that smoothing changes it and only the comparison can give 0.
    cv::Mat f = Grey(0);
    cv::rectangle(f, cv::Rect(40, 30, 50, 40), cv::Scalar(255), cv::FILLED);
    ASSERT_EQ(0, MeasureMotion(f, r, d));
    ASSERT_EQ(0, MeasureMotion(f, r, d));
    ASSERT_EQ(2u, d.values.size());
    EXPECT_FLOAT_EQ(0.0f, d.values[0]);
    EXPECT_FLOAT_EQ(0.0f, d.values[1]);
    EXPECT_FLOAT_EQ(0.0f, r.motionValue.load());
    EXPECT_EQ(trigger::kAreaSide, r.areaImage.cols);
    EXPECT_EQ(trigger::kAreaSide, r.areaImage.rows);
    EXPECT_EQ(std::vector<bool>({true, true}), d.lockHeld) << "decisions run under the image lock";
}

TEST(MotionMeasure, BlackThenWhiteGivesFullScale)
{
    TriggerRecord r;
    SetArea(r, kWholeCrop);
    Recorder d(r);
    MeasureMotion(Grey(0), r, d);
    MeasureMotion(Grey(255), r, d);
    ASSERT_EQ(2u, d.values.size());
    // Smoothing and scaling leave an evenly filled image even, so every pixel differs by the full
    // 255 and so does the mean.
    EXPECT_NEAR(255.0f, d.values[1], 0.01f);
    // The difference image is kept with the previous image for the view.
    EXPECT_NEAR(255.0, cv::mean(r.differenceImage)[0], 0.01);
    EXPECT_NEAR(255.0, cv::mean(r.previousAreaImage)[0], 0.01);
}

TEST(MotionMeasure, OnlyTheAreaCounts)
{
    // Area: the left half of the crop, in per mille.
    TriggerRecord r;
    SetArea(r, {{0, 0}, {500, 0}, {500, 1000}, {0, 1000}});
    Recorder d(r);
    cv::Mat f = Grey(0, 200, 100);
    MeasureMotion(f, r, d);
    cv::Mat right = f.clone();
    // The area ends at 500 * 200 / 1000 = 100, so this change starts ten pixels outside it.
    right(cv::Rect(110, 0, 90, 100)).setTo(255);   // beyond x1 = 100
    MeasureMotion(right, r, d);
    cv::Mat left = right.clone();
    left(cv::Rect(0, 0, 100, 100)).setTo(255);
    // Built on the previous frame, so the left half is the sole difference and the value cannot
    // come from the right.
    MeasureMotion(left, r, d);
    ASSERT_EQ(3u, d.values.size());
    EXPECT_FLOAT_EQ(0.0f, d.values[1]) << "a change outside the area is no motion";
    EXPECT_GT(d.values[2], 200.0f);
}

TEST(MotionMeasure, PointsBeyondTheCropAreClampedToIt)
{
    TriggerRecord r;
    // At a width of 160 the product 2000000000 * 160 is far beyond 32 bits, so the scaling must be
    // done wider or clamped first.
    SetArea(r, {{-500, -500}, {2000000000, -500}, {2000000000, 2000000000}, {-500, 2000000000}});
    Recorder d(r);
    MeasureMotion(Grey(0), r, d);
    MeasureMotion(Grey(200), r, d);
    ASSERT_EQ(2u, d.values.size());
    EXPECT_NEAR(200.0f, d.values[1], 0.01f);
}

TEST(MotionMeasure, AreaOnOneVerticalLineIsNotRenewed)
{
    const std::vector<AreaPoint> line = {{500, 0}, {500, 300}, {500, 600}, {500, 1000}};
    // Without an earlier area image nothing is measured at all.
    TriggerRecord fresh;
    SetArea(fresh, line);
    Recorder d1(fresh);
    // The result is 0 although no decision follows: it tells that the frame was usable, not that a
    // value was measured.
    EXPECT_EQ(0, MeasureMotion(Grey(0), fresh, d1));
    EXPECT_EQ(0, MeasureMotion(Grey(255), fresh, d1));
    EXPECT_TRUE(d1.values.empty());
    EXPECT_TRUE(fresh.areaImage.empty());
    EXPECT_FLOAT_EQ(0.0f, fresh.motionValue.load());

    // With one, the measurement goes on with it: a wholly new frame shows no motion.
    TriggerRecord r;
    SetArea(r, kWholeCrop);
    Recorder d2(r);
    MeasureMotion(Grey(0), r, d2);
    // The area image is still the black one from the first call. The white frame is not cut into
    // it, so black is compared with black.
    r.livePoints = line;
    MeasureMotion(Grey(255), r, d2);
    ASSERT_EQ(2u, d2.values.size());
    EXPECT_FLOAT_EQ(0.0f, d2.values[1]);
    EXPECT_NEAR(0.0, cv::mean(r.areaImage)[0], 0.01);
}

TEST(MotionMeasure, AreaFlagZeroClearsTheStateAtOnceAndKeepsTheImages)
{
    TriggerRecord r;
    SetArea(r, kWholeCrop);
    Recorder d(r);
    MeasureMotion(Grey(0), r, d);
    r.motionState = 1;
    // The points stay in place, so the flag alone decides that there is no area.
    r.liveAreaDefined = 0;
    EXPECT_EQ(0, MeasureMotion(Grey(255), r, d));
    EXPECT_EQ(0, r.motionState.load());
    EXPECT_EQ(1, d.noArea);
    // The one value is from the black frame; the white one was never compared.
    EXPECT_EQ(1u, d.values.size());
    EXPECT_FALSE(r.areaImage.empty());
    EXPECT_FALSE(r.previousAreaImage.empty());
    EXPECT_TRUE(d.lockHeld.back()) << "the no-area decision runs under the image lock";
}

TEST(MotionMeasure, ColourFramesAreRedGreenBlue)
{
    // Pure red measures as its grey by red-green-blue weights (about 76); with the weights
    // of the other order it would be about 29.
    TriggerRecord colour, grey;
    SetArea(colour, kWholeCrop);
    SetArea(grey, kWholeCrop);
    Recorder dc(colour), dg(grey);
    const cv::Mat red(120, 160, CV_8UC3, cv::Scalar(255, 0, 0));
    cv::Mat redGrey;
    // The expected grey comes from the same library conversion, so the two records can be compared
    // for equality and not just nearness.
    cv::cvtColor(red, redGrey, cv::COLOR_RGB2GRAY);
    MeasureMotion(cv::Mat(120, 160, CV_8UC3, cv::Scalar(0, 0, 0)), colour, dc);
    MeasureMotion(red, colour, dc);
    MeasureMotion(Grey(0), grey, dg);
    MeasureMotion(redGrey, grey, dg);
    ASSERT_EQ(2u, dc.values.size());
    ASSERT_EQ(2u, dg.values.size());
    EXPECT_FLOAT_EQ(dg.values[1], dc.values[1]);
    EXPECT_NEAR(76.0f, dc.values[1], 1.0f);
}

TEST(MotionMeasure, FrameWithoutGreyFormChangesNothing)
{
    TriggerRecord r;
    SetArea(r, kWholeCrop);
    r.motionState = 1;
    r.motionValue = 9.0f;
    Recorder d(r);
    // An empty image, two channels and 16-bit depth. All three go to one record with a valid area,
    // so the refusal comes from the frame and a change by an earlier case would still show below.
    const cv::Mat cases[] = {cv::Mat(), cv::Mat(120, 160, CV_8UC2, cv::Scalar(1, 2)),
                             cv::Mat(120, 160, CV_16UC1, cv::Scalar(7))};
    for (const cv::Mat& m : cases) EXPECT_EQ(-1, MeasureMotion(m, r, d));
    EXPECT_TRUE(d.values.empty());
    EXPECT_TRUE(r.areaImage.empty());
    // State and value were set to non-zero beforehand, which tells an untouched record from a
    // cleared one.
    EXPECT_EQ(1, r.motionState.load());
    EXPECT_FLOAT_EQ(9.0f, r.motionValue.load());
}

TEST(MotionMeasure, CallerHoldingTheImageLockMeasuresWithoutTakingItAgain)
{
    TriggerRecord r;
    SetArea(r, kWholeCrop);
    Recorder d(r);
    // std::mutex is not recursive: without ImageLock::Held the measurement would lock it a second
    // time on this thread, which is undefined and typically hangs.
    std::lock_guard<std::mutex> held(r.imageLock);
    EXPECT_EQ(0, MeasureMotion(Grey(0), r, d, ImageLock::Held));
    EXPECT_EQ(0, MeasureMotion(Grey(255), r, d, ImageLock::Held));
    ASSERT_EQ(2u, d.values.size());
    EXPECT_NEAR(255.0f, d.values[1], 0.01f);
}

}  // namespace
