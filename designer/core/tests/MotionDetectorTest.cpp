#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include "MotionDetector.h"

namespace {
cv::Mat Flat(int w, int h, int level) { return cv::Mat(h, w, CV_8UC1, cv::Scalar(level)); }

std::vector<int> Box(const MotionDetector& m)
{
    const int* b = m.motionBox();
    return {b[0], b[1], b[2], b[3]};
}
}

TEST(MotionDetector, BoxOfAMovingPatchInA640x480Crop)
{
    MotionDetector m;
    ASSERT_EQ(0, m.Update(Flat(640, 480, 0)));
    cv::Mat frame = Flat(640, 480, 0);
    // columns 100..150 and rows 60..90 of the 320 x 240 copy
    frame(cv::Rect(200, 120, 102, 62)).setTo(200);
    ASSERT_EQ(0, m.Update(frame));
    EXPECT_EQ((std::vector<int>{190, 110, 310, 190}), Box(m));
}

TEST(MotionDetector, FirstFrameAndConstantSceneShowNoMotion)
{
    MotionDetector m;
    cv::Mat scene = Flat(400, 300, 90);
    scene(cv::Rect(50, 50, 100, 100)).setTo(250);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, m.Update(scene));
        const std::vector<int> b = Box(m);
        EXPECT_GT(b[0], b[2]) << "frame " << i;
    }
    // A new size starts afresh: its first frame shows nothing either.
    ASSERT_EQ(0, m.Update(Flat(640, 200, 10)));
    const std::vector<int> b = Box(m);
    EXPECT_GT(b[0], b[2]);
}

TEST(MotionDetector, ThresholdIsAboveFifty)
{
    // Background 100; the second frame moves the average by 1 %, so a patch of v gives a
    // background of round(99 + v / 100) there: 151 -> 101 (difference 50), 152 -> 101 (51).
    struct Case { int level; bool moves; } cases[] = {{151, false}, {152, true}, {49, false}, {48, true}};
    for (const Case& c : cases) {
        MotionDetector m;
        ASSERT_EQ(0, m.Update(Flat(320, 240, 100)));
        cv::Mat f = Flat(320, 240, 100);
        f(cv::Rect(100, 100, 40, 40)).setTo(c.level);
        ASSERT_EQ(0, m.Update(f));
        const std::vector<int> b = Box(m);
        EXPECT_EQ(c.moves, b[0] <= b[2]) << "level " << c.level;
    }
}

TEST(MotionDetector, TooSmallCropGivesMinusOneAndNoMotion)
{
    MotionDetector m;
    ASSERT_EQ(0, m.Update(Flat(640, 480, 0)));
    cv::Mat small = Flat(640, 19, 255);
    EXPECT_EQ(-1, m.Update(small));
    EXPECT_EQ((std::vector<int>{640, 19, 0, 0}), Box(m));
    EXPECT_EQ(-1, m.Update(Flat(19, 100, 0)));
    // the background was not touched: the old scene still shows no motion
    ASSERT_EQ(0, m.Update(Flat(640, 480, 0)));
    const std::vector<int> b = Box(m);
    EXPECT_GT(b[0], b[2]);
}

TEST(MotionDetector, CropsTooFlatForTheSmallCopyShowNoMotion)
{
    // 6721 x 21 scales to 320 x 0: no row to compare, so nothing moved, and no throw.
    for (const cv::Size size : {cv::Size(6721, 21), cv::Size(6401, 20), cv::Size(100000, 30)}) {
        MotionDetector m;
        EXPECT_EQ(-1, m.Update(Flat(size.width, size.height, 0))) << size;
        const std::vector<int> b = Box(m);
        EXPECT_GT(b[0], b[2]) << size;
        EXPECT_FALSE(m.HasBackground());
    }
    // 320 times wider than high still has one row.
    MotionDetector m;
    EXPECT_EQ(0, m.Update(Flat(6400, 21, 0)));
}

TEST(MotionDetector, MotionAtTheRightEdgeEndsAt638)
{
    MotionDetector m;
    ASSERT_EQ(0, m.Update(Flat(640, 480, 0)));
    cv::Mat f = Flat(640, 480, 0);
    f(cv::Rect(600, 200, 40, 40)).setTo(255);
    ASSERT_EQ(0, m.Update(f));
    EXPECT_EQ(638, Box(m)[2]);
}
