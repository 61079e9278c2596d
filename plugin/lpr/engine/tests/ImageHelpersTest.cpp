#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include "ImageHelpers.h"

TEST(CropImage, ClipsOnePixelShortOfTheEdge) {
    cv::Mat img(20, 30, CV_8UC1, cv::Scalar(0));
    struct Case { int x, y, w, h; int ew, eh; } cases[] = {
        {20, 0, 10, 5, 10, 5},   // ends exactly at the right edge: kept whole
        {21, 0, 10, 5, 8, 5},    // one beyond: width - x - 1
        {0, 15, 5, 5, 5, 5},     // ends at the bottom edge
        {0, 16, 5, 5, 5, 3},
        {-3, -2, 6, 4, 6, 4},    // negative origin moves to 0, size kept
        {28, 0, 5, 5, 0, 0},     // one column left: no image
        {0, 0, 1, 5, 0, 0},
    };
    for (const Case& c : cases) {
        cv::Mat m = CropImage(img, c.x, c.y, c.w, c.h);
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        EXPECT_EQ(m.cols, c.ew);
        EXPECT_EQ(m.rows, c.eh);
    }
}

TEST(CropImage, CopiesThePixels) {
    cv::Mat img(10, 10, CV_8UC1, cv::Scalar(0));
    img.at<unsigned char>(3, 4) = 200;
    cv::Mat m = CropImage(img, 2, 2, 5, 5);
    EXPECT_EQ(m.at<unsigned char>(1, 2), 200);
    img.at<unsigned char>(3, 4) = 0;
    EXPECT_EQ(m.at<unsigned char>(1, 2), 200);
}

TEST(EraseLongRows, ErasesLongerRunsWithTheTwoRowsAbove) {
    const int maxRun = 10;
    for (int length : {11, 12, 13}) {  // end - start = length for a run closed by a zero pixel
        cv::Mat img(10, 40, CV_8UC1, cv::Scalar(0));
        cv::Mat col = img.colRange(5, 6);
        col.setTo(255);  // a vertical stroke crossing the run
        cv::line(img, cv::Point(5, 6), cv::Point(5 + length - 1, 6), cv::Scalar(255));
        cv::Mat out = EraseLongRows(img, maxRun);
        bool erased = length > maxRun + 1;
        SCOPED_TRACE(length);
        EXPECT_EQ(out.at<unsigned char>(6, 8) == 0, erased);
        EXPECT_EQ(out.at<unsigned char>(4, 5) == 0, erased);   // two rows above
        EXPECT_EQ(out.at<unsigned char>(3, 5), 255);           // three rows above stays
        EXPECT_EQ(out.at<unsigned char>(7, 5), 255);
    }
}

TEST(EraseLongColumns, OpenRunAtTheBottomGetsOnlyAnOutline) {
    cv::Mat img(30, 20, CV_8UC1, cv::Scalar(0));
    cv::line(img, cv::Point(10, 5), cv::Point(10, 29), cv::Scalar(255));  // reaches the bottom
    cv::Mat out = EraseLongColumns(img, 20);
    EXPECT_EQ(out.at<unsigned char>(15, 10), 255);  // inside the outline: kept
    EXPECT_EQ(out.at<unsigned char>(5, 10), 0);     // on the outline's top edge

    cv::Mat img2(30, 20, CV_8UC1, cv::Scalar(0));
    cv::line(img2, cv::Point(10, 5), cv::Point(10, 28), cv::Scalar(255));  // ends one row higher
    cv::Mat out2 = EraseLongColumns(img2, 20);
    EXPECT_EQ(cv::countNonZero(out2), 0);
}

TEST(FitLine, NeedsThreePointsAndAWidth) {
    struct Case { std::vector<FitPoint> pts; double slope, intercept; } cases[] = {
        {{{0, 1}, {10, 11}}, 0, 0},
        {{{3, 1}, {3, 5}, {3, 9}}, 0, 0},
        {{{0, 1}, {1, 3}, {2, 5}}, 2, 1},
        {{{0, 4}, {10, 4}, {20, 4}, {30, 4}}, 0, 4},
    };
    for (const Case& c : cases) {
        LineFit f = FitLine(c.pts);
        EXPECT_NEAR(f.slope, c.slope, 1e-9);
        EXPECT_NEAR(f.intercept, c.intercept, 1e-9);
    }
}

TEST(FitLine, TheContainerReaderFitsFromTwoPoints) {
    LineFit f = FitLine({{0, 1}, {10, 11}}, 2);
    EXPECT_NEAR(f.slope, 1, 1e-9);
    EXPECT_NEAR(f.intercept, 1, 1e-9);
    f = FitLine({{0, 1}}, 2);
    EXPECT_EQ(f.slope, 0);
    f = FitLine({{3, 1}, {3, 5}}, 2);
    EXPECT_EQ(f.slope, 0);
}
