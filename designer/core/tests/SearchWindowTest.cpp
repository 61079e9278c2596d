/*
 * Checks the arithmetic behind the plate search window, the score thresholds and the stream
 * pacing, mostly with tables of inputs and expected results. The window is computed from the crop
 * size, margins in percent, and either a seed or a motion box; one test takes that box from a real
 * MotionDetector. StreamFrameDue keeps its state in the caller's next tick, so the pacing checks
 * depend on the order of their calls.
 */
#include <gtest/gtest.h>
#include "MotionDetector.h"
#include "SearchWindow.h"
#include "StreamPacing.h"

namespace {
// W and H are the crop size, dx and dy the margins. A seed is x, y, width, height, but a motion
// box is left, top, right, bottom. The last four fields are the expected window.
struct WindowCase {
    const char* what;
    int W, H, dx, dy;
    bool seedValid;
    int seed[4];
    bool motionRan;
    int motion[4];
    int x, y, w, h;
};
}

TEST(SearchWindow, Rules)
{
    // A seed grows on both sides by a percentage of the crop: 10 % of 640x480 is 64 and 48, so {0,
    // 200, 100, 40} becomes y 152, width 228, height 136, with x clipped to 1. The motion box here
    // moves only its left and top by 30: 190 becomes 160, and 310 - 160 = 150 is cut to 148. The
    // whole crop loses 2 pixels each way before its width is cut to a multiple of 4: 640 gives
    // 636.
    const WindowCase cases[] = {
        {"no margins, whole crop", 640, 480, 0, 0, false, {}, false, {}, 0, 0, 636, 478},
        {"no margins ignore the seed", 640, 480, 0, 0, true, {100, 50, 120, 30}, false, {}, 0, 0, 636, 478},
        {"no margins ignore motion", 642, 480, 0, 0, false, {}, true, {10, 10, 50, 50}, 0, 0, 640, 478},
        {"seed with margins, clipped to 1", 640, 480, 20, 20, true, {100, 50, 120, 30}, false, {}, 1, 1, 376, 222},
        {"seed wins over motion", 640, 480, 20, 20, true, {100, 50, 120, 30}, true, {190, 110, 310, 190}, 1, 1, 376, 222},
        {"seed at the left edge, 10 %", 640, 480, 10, 10, true, {0, 200, 100, 40}, false, {}, 1, 152, 228, 136},
        {"motion box widened left and up", 640, 480, 20, 20, false, {}, true, {190, 110, 310, 190}, 160, 80, 148, 110},
        {"inverted motion box gives no width", 640, 480, 20, 20, false, {}, true, {630, 470, 10, 10}, 600, 440, -588, -430},
        {"margins, no seed, no motion: whole crop", 640, 480, 20, 20, false, {}, false, {}, 0, 0, 636, 478},
        {"seed past the right edge is clipped", 640, 480, 5, 5, true, {500, 400, 200, 100}, false, {}, 468, 376, 168, 102},
    };
    for (const WindowCase& c : cases) {
        const SearchWindow w = ComputeSearchWindow(c.W, c.H, c.dx, c.dy, c.seedValid, c.seed, c.motionRan, c.motion);
        EXPECT_EQ(c.x, w.x) << c.what;
        EXPECT_EQ(c.y, w.y) << c.what;
        EXPECT_EQ(c.w, w.w) << c.what;
        EXPECT_EQ(c.h, w.h) << c.what;
        // Holds for the inverted box too: -590 is cut towards zero to -588.
        EXPECT_EQ(0, w.w % 4) << c.what;
    }
}

TEST(SearchWindow, NarrowCropsAreQueuedButNeverRead)
{
    // Widths 21 to 25 shrink to 16 or 20, which is too narrow to read, while 26 gives 24 and
    // passes. The null arrays are allowed because both flags are false.
    for (int W = 21; W <= 25; ++W) {
        const SearchWindow w = ComputeSearchWindow(W, 100, 0, 0, false, nullptr, false, nullptr);
        EXPECT_FALSE(WindowReadable(w)) << W;
    }
    EXPECT_TRUE(WindowReadable(ComputeSearchWindow(26, 100, 0, 0, false, nullptr, false, nullptr)));
    EXPECT_FALSE(WindowReadable(ComputeSearchWindow(100, 12, 0, 0, false, nullptr, false, nullptr)));
}

TEST(SearchWindow, MotionDetectorBoxFeedsTheWindow)
{
    MotionDetector m;
    cv::Mat bg(480, 640, CV_8UC1, cv::Scalar(0));
    ASSERT_EQ(0, m.Update(bg));
    // Cloned because copying a cv::Mat shares its pixels, and the rectangle would then be painted
    // into the background as well.
    cv::Mat f = bg.clone();
    f(cv::Rect(200, 120, 102, 62)).setTo(200);
    ASSERT_EQ(0, m.Update(f));
    const SearchWindow w = ComputeSearchWindow(640, 480, 20, 20, false, nullptr, true, m.motionBox());
    // The same window as the table's row for the motion box {190, 110, 310, 190}.
    EXPECT_EQ(160, w.x);
    EXPECT_EQ(80, w.y);
    EXPECT_EQ(148, w.w);
    EXPECT_EQ(110, w.h);
}

TEST(ReadAverage, AcceptedAndDrawnThresholds)
{
    // The average is the score divided by the plate length: 287 / 7 = 41. Both limits are
    // exclusive: 40 is not accepted but 41 is, and 70 is not drawn but 71 is. An empty plate gives
    // 0 instead of a division by zero.
    struct Case { const char* plate; int score; int avg; bool accepted; bool drawn; } cases[] = {
        {"AB123CD", 280, 40, false, false},
        {"AB123CD", 287, 41, true, false},
        {"AB123CD", 497, 71, true, true},
        {"AB123CD", 490, 70, true, false},
        {"AB123CD", -7, 0, false, false},     // a negative score is no read
        {"", 500, 0, false, false},
    };
    for (const Case& c : cases) {
        const int avg = ReadAverage(c.plate, c.score);
        EXPECT_EQ(c.avg, avg) << c.plate << " " << c.score;
        EXPECT_EQ(c.accepted, ReadAccepted(c.plate, avg)) << c.score;
        EXPECT_EQ(c.drawn, ReadDrawn(c.plate, avg)) << c.score;
    }
}

TEST(StreamPacing, SizesAndPeriods)
{
    // dim 1 halves and 2 quarters the size; 0 and the unknown values 7 and -1 keep it. Results are
    // rounded down to even numbers: 300 / 4 = 75 becomes 74.
    struct Case { int W, H, dim, w, h; } cases[] = {
        {496, 300, 2, 124, 74}, {496, 300, 1, 248, 150}, {496, 300, 0, 496, 300},
        {1279, 721, 1, 638, 360}, {1279, 721, 7, 1278, 720}, {1279, 721, -1, 1278, 720},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        StreamSize(c.W, c.H, c.dim, w, h);
        EXPECT_EQ(c.w, w) << c.W << "x" << c.H << " dim " << c.dim;
        EXPECT_EQ(c.h, h) << c.W << "x" << c.H << " dim " << c.dim;
    }
    // A rate of zero or less falls back to 100 ms; otherwise it is 1000 / rate, rounded down.
    EXPECT_EQ(100u, StreamPeriodMs(0));
    EXPECT_EQ(100u, StreamPeriodMs(-3));
    EXPECT_EQ(40u, StreamPeriodMs(25));
    EXPECT_EQ(333u, StreamPeriodMs(3));
}

TEST(StreamPacing, DueAtMostOncePerPeriodAcrossTheWrap)
{
    // Start 200 ms before the 32-bit tick wraps; 40 ms period; a frame every 10 ms.
    for (bool atEqual : {true, false}) {
        std::uint32_t now = 0xFFFFFFFFu - 199u;
        std::uint32_t next = now;
        int due = 0;
        for (int i = 0; i < 100; ++i, now += 10)   // 1000 ms, crossing zero
            if (StreamFrameDue(now, next, 40, atEqual)) ++due;
        // 1000 ms at 40 ms each makes 25 frames; one either way is allowed for the ends.
        EXPECT_GE(due, 24) << atEqual;
        EXPECT_LE(due, 26) << atEqual;
    }
    // Equal ticks: lanes draw, cameras wait for the next tick.
    std::uint32_t next = 500;
    EXPECT_TRUE(StreamFrameDue(500, next, 40, true));
    EXPECT_EQ(540u, next);
    next = 500;
    EXPECT_FALSE(StreamFrameDue(500, next, 40, false));
    // After a long gap the next frame is due one period from now, not in a burst.
    next = 1000;
    EXPECT_TRUE(StreamFrameDue(60000, next, 40, true));
    // One period after 1000 is 1040, still far behind, so next is set to the current tick. The
    // same tick is therefore due once more, which moves next to 60040.
    EXPECT_EQ(60000u, next);
    EXPECT_TRUE(StreamFrameDue(60000, next, 40, true));
    EXPECT_EQ(60040u, next);
    EXPECT_FALSE(StreamFrameDue(60001, next, 40, true));
}
