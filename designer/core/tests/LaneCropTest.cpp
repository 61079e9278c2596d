/*
 * Checks the three stages that turn a lane's per mille box and polygon into a crop. PlanLaneCrop
 * works out the pixel rectangle and polygon for a frame size, MakeLaneMask draws the polygon as a
 * mask, and MaskedCrop copies the masked part of a frame. The tests follow that order, each stage
 * using the plan or mask of the one before, except the last, which makes its own mask to try
 * rectangles at the frame's edges.
 */
#include <gtest/gtest.h>
#include "LaneCrop.h"

namespace {
std::vector<LanePoint> BoxShape(int x1, int y1, int x2, int y2)
{
    return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}
}

TEST(LaneCrop, PlanFromPerMille)
{
    // First row: x0 = 640 * 100 / 1000 = 64, y0 = 480 * 200 / 1000 = 96, width = 640 * 500 / 1000
    // = 320, height = 480 * 500 / 1000 = 240. Widths go down to a multiple of 16, so 15 px become
    // 0. A value above 2000 is taken as 2000: on 640 px that is 1280, and with a left side of 64
    // the width is 1216.
    struct Case { int W, H, x1, y1, x2, y2, x0, y0, w, h; } cases[] = {
        {640, 480, 100, 200, 600, 700, 64, 96, 320, 240},
        {640, 480, 0, 0, 1000, 1000, 0, 0, 640, 480},
        {1280, 720, 0, 0, 12, 500, 0, 0, 0, 360},       // 15 px wide: no crop width
        {1280, 720, 0, 0, 13, 500, 0, 0, 16, 360},      // 16 px
        {640, 480, 0, 0, 47, 500, 0, 0, 16, 240},       // 30 px -> 28 -> 16
        {640, 480, 600, 700, 100, 200, 64, 96, 320, 240}, // corners swapped
        // Values from a damaged file or an edit are taken within 0..2000, without overflow.
        {640, 480, -2147483647 - 1, 0, 2147483647, 1000, 0, 0, 1280, 480},
        {640, 480, 16777216 + 900, 0, 100, 1000, 64, 0, 1216, 480},
        {640, 480, -50, -50, -10, -10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const LaneCropPlan p = PlanLaneCrop(c.W, c.H, c.x1, c.y1, c.x2, c.y2, {});
        EXPECT_EQ(c.x0, p.x0);
        EXPECT_EQ(c.y0, p.y0);
        EXPECT_EQ(c.w, p.width) << c.x1 << ".." << c.x2;
        EXPECT_EQ(c.h, p.height);
    }
}

TEST(LaneCrop, MaskFollowsThePolygon)
{
    // a triangle in the left half of a 640 x 480 frame, lane box (0, 0)..(500, 1000)
    const LaneCropPlan p = PlanLaneCrop(640, 480, 0, 0, 500, 1000, {{0, 0}, {500, 0}, {0, 1000}});
    ASSERT_EQ(320, p.width);
    ASSERT_EQ(3u, p.polygon.size());
    EXPECT_EQ(cv::Point(320, 0), p.polygon[1]);
    const cv::Mat mask = MakeLaneMask(p);
    EXPECT_EQ(255, mask.at<unsigned char>(10, 10));
    // Row 470, column 310 is close to the corner opposite the right angle, outside the triangle.
    EXPECT_EQ(0, mask.at<unsigned char>(470, 310));
    // no polygon points: the whole box
    const cv::Mat whole = MakeLaneMask(PlanLaneCrop(640, 480, 0, 0, 500, 1000, {}));
    EXPECT_EQ(320 * 480, cv::countNonZero(whole));
}

TEST(LaneCrop, PolygonPointsOutsideTheFrameAreTakenAtItsEdge)
{
    // A lane whose polygon reaches far past the frame still covers the frame inside it.
    const LaneCropPlan p = PlanLaneCrop(640, 480, 0, 0, 1000, 1000,
                                        {{-100000, -100000}, {2000000000, -5}, {2000000000, 90000}, {-7, 1001}});
    ASSERT_EQ(4u, p.polygon.size());
    // x = 2000000000 is cut to 2000 per mille, which is 1280 px, and y = -5 is cut to 0. The
    // polygon may still be larger than the frame; the mask ends at the crop.
    EXPECT_EQ(cv::Point(1280, 0), p.polygon[1]);
    EXPECT_EQ(cv::Point(1280, 960), p.polygon[2]);
    const cv::Mat mask = MakeLaneMask(p);
    EXPECT_EQ(640 * 480, cv::countNonZero(mask));
}

TEST(LaneCrop, MaskedCropCopiesOnlyInsideTheMask)
{
    cv::Mat src(100, 200, CV_8UC3);
    // Each pixel holds its own row and column, so a copied pixel tells where it came from. Both
    // stay below 256 and fit a byte.
    for (int r = 0; r < src.rows; ++r)
        for (int c = 0; c < src.cols; ++c) src.at<cv::Vec3b>(r, c) = cv::Vec3b(r, c, 9);
    // The crop starts at column 20, row 10 and is 80 x 50. The polygon ends at 300 per mille,
    // column 60 of the frame, which is column 40 of the crop.
    const LaneCropPlan p = PlanLaneCrop(200, 100, 100, 100, 500, 600, BoxShape(100, 100, 300, 600));
    const cv::Mat mask = MakeLaneMask(p);
    const cv::Mat crop = MaskedCrop(src, mask, p.x0, p.y0, p.width, p.height);
    ASSERT_EQ(80, crop.cols);
    ASSERT_EQ(50, crop.rows);
    EXPECT_EQ(cv::Vec3b(10 + 3, 20 + 5, 9), crop.at<cv::Vec3b>(3, 5));
    EXPECT_EQ(cv::Vec3b(0, 0, 0), crop.at<cv::Vec3b>(3, 60));   // right of the polygon
}

TEST(LaneCrop, MaskedCropStopsOnePixelShortOfTheEdge)
{
    cv::Mat src(100, 200, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat mask(60, 64, CV_8UC1, cv::Scalar(255));
    // 150 + 64 passes the width of 200, so 200 - 150 - 1 = 49 columns remain. Negative starts are
    // moved to 0 and keep the full size. Two remaining rows still make a crop, as at y = 97; one
    // does not, as at y = 98.
    struct Case { int x, y, w, h, cw, ch; } cases[] = {
        {150, 50, 64, 60, 49, 49},
        {-5, -5, 64, 60, 64, 60},
        {198, 10, 64, 60, 0, 0},     // one pixel left: no crop
        {10, 97, 64, 60, 64, 2},
        {10, 98, 64, 60, 0, 0},
    };
    for (const Case& c : cases) {
        const cv::Mat crop = MaskedCrop(src, mask, c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.cw, crop.cols) << c.x << "," << c.y;
        EXPECT_EQ(c.ch, crop.rows) << c.x << "," << c.y;
    }
}
