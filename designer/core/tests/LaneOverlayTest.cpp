/*
 * Draws reads on grey images and counts coloured pixels to see whether and where DrawLPRResult
 * marked them. The box is found by its pure blue in RGB order and the label by its white text; the
 * grey background holds neither colour. Row ranges separate text above the box from text below it.
 */
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include "LaneOverlay.h"

namespace {
LPRResult Read(const char* plate, int score, int x, int y, int w, int h)
{
    LPRResult r;
    r.plate = plate;
    r.confidence = score;
    r.box[0] = x; r.box[1] = y; r.box[2] = w; r.box[3] = h;
    return r;
}
// Counts from row0 up to but not including row1.
int BlueRgbPixels(const cv::Mat& m, int row0, int row1)
{
    int n = 0;
    for (int r = row0; r < row1; ++r)
        for (int c = 0; c < m.cols; ++c) {
            const cv::Vec3b p = m.at<cv::Vec3b>(r, c);
            if (p[0] == 0 && p[1] == 0 && p[2] == 255) ++n;
        }
    return n;
}
int WhitePixels(const cv::Mat& m, int row0, int row1)
{
    int n = 0;
    for (int r = row0; r < row1; ++r)
        for (int c = 0; c < m.cols; ++c)
            if (m.at<cv::Vec3b>(r, c) == cv::Vec3b(255, 255, 255)) ++n;
    return n;
}
}

TEST(DrawLPRResult, OnlyReadsAbove70AreDrawn)
{
    // The score is a sum over the characters: for seven of them 497 is 71 each and is drawn, while
    // 490 is exactly 70 and is not.
    struct Case { int score; bool drawn; } cases[] = {{497, true}, {490, false}, {287, false}, {-497, false}};
    for (const Case& c : cases) {
        cv::Mat o(200, 300, CV_8UC3, cv::Scalar(128, 128, 128));
        DrawLPRResult(o, Read("AB123CD", c.score, 50, 50, 120, 30));
        EXPECT_EQ(c.drawn, BlueRgbPixels(o, 0, o.rows) > 0) << c.score;
    }
    cv::Mat o(200, 300, CV_8UC3, cv::Scalar(128, 128, 128));
    // An empty plate has no characters to divide by and draws nothing, however high the score.
    DrawLPRResult(o, Read("", 900, 50, 50, 120, 30));
    EXPECT_EQ(0, BlueRgbPixels(o, 0, o.rows));
}

TEST(DrawLPRResult, LabelAboveInTheLowerHalfBelowInTheUpperHalf)
{
    // plate in the lower half: white text only above the box
    cv::Mat low(200, 300, CV_8UC3, cv::Scalar(128, 128, 128));
    // The box covers rows 140 to 170, so the ranges checked lie just above and just below it.
    DrawLPRResult(low, Read("AB123CD", 497, 50, 140, 120, 30));
    EXPECT_GT(WhitePixels(low, 100, 140), 0);
    EXPECT_EQ(0, WhitePixels(low, 171, 200));
    // plate in the upper half (y = OH / 2 counts as upper): text below the box
    cv::Mat high(200, 300, CV_8UC3, cv::Scalar(128, 128, 128));
    // y = 100 is half of 200. The box ends at row 130, and the text is looked for from 131 on.
    DrawLPRResult(high, Read("AB123CD", 497, 50, 100, 120, 30));
    EXPECT_EQ(0, WhitePixels(high, 0, 100));
    EXPECT_GT(WhitePixels(high, 131, 170), 0);
    // the box is blue in RGB order
    EXPECT_EQ(cv::Vec3b(0, 0, 255), high.at<cv::Vec3b>(100, 100));
}
