/*
 * Checks the steps that straighten a plate candidate and cut it into characters: fitting the text
 * lines, levelling them, extracting the character boxes, and measuring and correcting the slant.
 * Apart from the two image helpers, the steps work on one CandidatoTarga, taking lines, masks and
 * boxes from it and writing their results back. The tests call the steps singly: Blank gives an
 * empty candidate, and a test then sets the boxes, pixels or lines its step needs.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include "CandidateAnalysis.h"

namespace {

// A height of 0 gives aspect 0 instead of a division by zero.
ComponenteConnessa Box(int x, int y, int w, int h, int row = 1) {
    ComponenteConnessa c;
    c.x = x; c.y = y; c.w = w; c.h = h;
    c.aspect = h ? w * 1000 / h : 0;
    c.row = row;
    return c;
}

CandidatoTarga Blank(int w, int h) {
    CandidatoTarga c;
    c.rowCount = 1;
    c.meanCharHeight = 32;
    c.charMask = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
    c.normDarkness = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
    c.normGrey = cv::Mat(h, w, CV_8UC1, cv::Scalar(200));
    return c;
}

}  // namespace

TEST(FitTextLines, TwoCharactersGiveFlatZeroLines) {
    CandidatoTarga c = Blank(100, 50);
    // Two characters are too few for a fit: the call still returns 0, but the lines stay at zero
    // although the tops are at 10 and 12.
    c.chars = {Box(10, 10, 15, 30), Box(40, 12, 15, 30)};
    EXPECT_EQ(FitTextLines(c), 0);
    EXPECT_EQ(c.topLine.intercept, 0);
    EXPECT_EQ(c.bottomLine.slope, 0);
    EXPECT_EQ(c.skewAngle, 0);
    CandidatoTarga same = Blank(100, 50);
    // Four equal boxes from row 10 to row 40 give level lines at 10 and 40, with the middle line
    // at 25.
    same.chars = {Box(10, 10, 15, 30), Box(30, 10, 15, 30), Box(50, 10, 15, 30), Box(70, 10, 15, 30)};
    FitTextLines(same);
    EXPECT_NEAR(same.topLine.intercept, 10, 1e-9);
    EXPECT_NEAR(same.bottomLine.intercept, 40, 1e-9);
    EXPECT_NEAR(same.middleLine.intercept, 25, 1e-9);
    // Having no characters at all is the error case, unlike having two.
    CandidatoTarga none;
    EXPECT_EQ(FitTextLines(none), -1);
}

TEST(ShearAndRotate, ZeroAngleAndLowImages) {
    cv::Mat img(20, 30, CV_8UC1);
    cv::randu(img, 0, 256);
    cv::Mat sheared = ShearImage(img, 0.0);
    EXPECT_EQ(cv::norm(sheared, img, cv::NORM_INF), 0);
    // An image of 9 rows is too low to rotate and comes back empty, which a caller must expect; 20
    // rows are enough.
    EXPECT_TRUE(RotateImage(cv::Mat(9, 30, CV_8UC1, cv::Scalar(0)), 5, false).empty());
    EXPECT_FALSE(RotateImage(img, 5, true).empty());
}

TEST(Deskew, ColumnNormalisationAndTheShearOnEqualCounts) {
    CandidatoTarga c = Blank(40, 20);
    ComponenteConnessa ch = Box(0, 2, 40, 16);
    ch.darkness = 100;
    c.chars = {ch};
    c.normDarkness.col(10).setTo(40);  // 40 * 100 / 80 = 50 -> 127: below the threshold
    c.normDarkness.col(20).setTo(41);  // 51 -> 130: a character pixel
    c.normDarkness.col(30).setTo(200); // clamped at 100 -> 255
    c.charMask = c.normDarkness > 0;
    EXPECT_EQ(Deskew(c), 0);
    EXPECT_EQ(c.rotateDeskew, 0);
    EXPECT_EQ(c.charMask.at<unsigned char>(5, 10), 0);
    EXPECT_EQ(c.normDarkness.at<unsigned char>(5, 10), 127);
    EXPECT_EQ(c.charMask.at<unsigned char>(5, 20), 255);
    EXPECT_EQ(c.normDarkness.at<unsigned char>(5, 20), 130);
    EXPECT_EQ(c.normDarkness.at<unsigned char>(5, 30), 255);
    // The bounds are the character's box, 0 to 40, widened by 2 on each side, so they can lie
    // outside the image.
    EXPECT_EQ(c.leftBound, -2);
    EXPECT_EQ(c.rightBound, 42);
}

TEST(ExtractCharacters, HeightsAgainstTheTextLines) {
    // Top line at 10 and bottom line at 40: T = 4, B = 46, line height 42.
    struct Case { int y, h; bool kept; int ey, eh; } cases[] = {
        {12, 29, true, 12, 29},   // 42 * 7 / 10 = 29: a fitting character
        {12, 28, true, 11, 30},   // too low, but its top is 2 from row 10: widened
        {17, 28, false, 0, 0},    // top 7 and bottom 5 away from the lines
        {20, 5, false, 0, 0},     // a 5-pixel contour is never a character
    };
    for (const Case& k : cases) {
        CandidatoTarga c = Blank(200, 60);
        c.topLine = {0, 10};
        c.middleLine = {0, 25};
        c.bottomLine = {0, 40};
        c.leftBound = 0;
        c.rightBound = 200;
        // Four fitting characters stand round the place at x 70. Boxes come from left to right, so
        // the tested one must be third if it is kept.
        for (int x : {10, 40, 100, 130}) cv::rectangle(c.charMask, cv::Rect(x, 12, 18, 29), cv::Scalar(255), -1);
        cv::rectangle(c.charMask, cv::Rect(70, k.y, 18, k.h), cv::Scalar(255), -1);
        EXPECT_EQ(ExtractCharacters(c), 0);
        SCOPED_TRACE(::testing::Message() << k.y << " " << k.h);
        ASSERT_EQ(c.chars.size(), k.kept ? 5u : 4u);
        EXPECT_EQ(c.chars[1].x, 40);
        if (k.kept) {
            EXPECT_EQ(c.chars[2].x, 70);
            EXPECT_EQ(c.chars[2].y, k.ey);
            EXPECT_EQ(c.chars[2].h, k.eh);
            EXPECT_EQ(c.chars[2].row, 1);
        }
    }
}

TEST(ExtractCharacters, TooManyBoxesLeaveNone) {
    // 20 boxes are kept, while 21 lose them all and not just the surplus one. Each box is 29 high
    // and would fit alone, so only the count decides.
    for (int n : {20, 21}) {
        CandidatoTarga c = Blank(20 * n + 20, 60);
        c.topLine = {0, 10};
        c.bottomLine = {0, 40};
        c.rightBound = c.charMask.cols;
        for (int i = 0; i < n; i++) cv::rectangle(c.charMask, cv::Rect(10 + 20 * i, 12, 15, 29), cv::Scalar(255), -1);
        ExtractCharacters(c);
        EXPECT_EQ(c.chars.size(), n == 20 ? 20u : 0u);
    }
}

TEST(MeasureSlant, NothingSlantedDefaultsToTen) {
    CandidatoTarga c = Blank(60, 40);
    // A full mask shows no slant to measure, so the default applies; the angle of 32 degrees is
    // stored with a minus sign.
    c.charMask.setTo(255);
    c.chars = {Box(0, 0, 60, 32)};
    c.topLine = {0, 0};
    c.bottomLine = {0, 32};
    EXPECT_EQ(MeasureSlant(c), 0);
    EXPECT_EQ(c.slantAngle, -32);  // atan2(10, 16)
}

TEST(CorrectSlant, ShiftsRowsByTheirDistanceFromTheMiddle) {
    CandidatoTarga c = Blank(40, 41);
    c.topLine = {0, 0};
    c.bottomLine = {0, 40};  // middle row 20
    c.charMask.at<unsigned char>(30, 20) = 255;
    c.charMask.at<unsigned char>(20, 25) = 255;
    c.slantAngle = 10;
    // Copies of a cv::Mat share their pixels, so the zero-angle case is checked before c itself is
    // corrected.
    CandidatoTarga unchanged = c;
    unchanged.slantAngle = 0;
    EXPECT_EQ(CorrectSlant(unchanged), 0);
    EXPECT_EQ(unchanged.charMask.at<unsigned char>(30, 20), 255);
    EXPECT_EQ(CorrectSlant(c), 0);
    // A positive angle moves a row below the middle to the left, here from column 20 to 18.
    EXPECT_EQ(c.charMask.at<unsigned char>(30, 18), 255);  // 10 * tan(10 degrees) = 1.76 -> 2
    EXPECT_EQ(c.charMask.at<unsigned char>(20, 25), 255);  // on the middle: stays
}
