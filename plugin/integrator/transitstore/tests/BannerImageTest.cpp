#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BannerImage.h"
#include "StoreTestSupport.h"

namespace {

// A 704 x 576 crop gives 704 x 633: a black band of 57 rows with the text, the crop below.
TEST(BannerImage, GeometryOfBandTextAndCrop)
{
    cv::Mat crop(576, 704, CV_8UC3, cv::Scalar(10, 200, 30));
    crop(cv::Rect(0, 575, 704, 1)).setTo(cv::Scalar(250, 0, 0));   // last row marked
    const cv::Mat out = ComposeBannerImage(crop, "Time: 04/03/2013 08:05:03  - Site  -  Lane: L1 - Plate: AB123CD");
    ASSERT_EQ(out.cols, 704);
    ASSERT_EQ(out.rows, 633);
    // The crop lies at row 57, whole and unchanged.
    cv::Mat diff;
    cv::absdiff(out(cv::Rect(0, 57, 704, 576)), crop, diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    // The band holds only black and the white text, which starts at x = 7 and stays inside
    // rows 5 .. 51 (H / 100 to H / 10 - H / 100) and fills most of the band's width.
    cv::Mat band = out(cv::Rect(0, 0, 704, 57)), grey;
    cv::cvtColor(band, grey, cv::COLOR_RGB2GRAY);
    std::vector<cv::Point> lit;
    cv::findNonZero(grey > 60, lit);
    ASSERT_FALSE(lit.empty());
    const cv::Rect box = cv::boundingRect(lit);
    EXPECT_GE(box.x, 7);
    EXPECT_LE(box.x, 12);
    EXPECT_GE(box.y, 5);
    EXPECT_LE(box.y + box.height, 52);
    EXPECT_GT(box.width, 704 * 6 / 10);
    // Text pixels are grey levels (white on black), never coloured.
    for (const cv::Point& p : lit) {
        const cv::Vec3b v = band.at<cv::Vec3b>(p);
        EXPECT_TRUE(v[0] == v[1] && v[1] == v[2]) << p;
        if (!(v[0] == v[1] && v[1] == v[2])) break;
    }
}

// Glyphs start below the font's origin and descenders go below its measured height: the
// line is sized and placed by the pixels it really inks, so none touches the box's last row
// or leaves the box, and it fills the height (or the width) that decides its size.
TEST(BannerImage, TheInkFillsTheBoxAndNeverTouchesItsLastRow)
{
    struct Case {
        int width, height;
        const char* text;
        bool byHeight;
    } cases[] = {
        {3000, 57, "Time: 04/03/2013 08:05:03  - Site  -  Lane: L1 - Plate: AB123CD", true},
        {3000, 36, "Targa:gjpqy - Orario:05/03/2024 14:07:09.142 - Luogo:Citt\xc3\xa0", true},
        {3000, 26, "Orario Rosso: 05-03-2024 14:07:08.005 - Orario Giallo: 05-03-2024", true},
        {3000, 14, "Plate: QJ|gy", true},
        {300, 80, "Targa:gjpqy - Orario:05/03/2024 14:07:09.142", false},
    };
    for (const Case& c : cases) {
        const cv::Rect box(10, 10, c.width, c.height);
        cv::Mat canvas(c.height + 40, c.width + 20, CV_8UC3, cv::Scalar(0, 0, 0));
        DrawFittedText(canvas, c.text, cv::Scalar(255, 255, 255), box.x, box.y, box.y + box.height,
                       box.x + box.width);
        cv::Mat grey;
        cv::cvtColor(canvas, grey, cv::COLOR_RGB2GRAY);
        std::vector<cv::Point> lit;
        cv::findNonZero(grey, lit);
        ASSERT_FALSE(lit.empty()) << c.text;
        const cv::Rect ink = cv::boundingRect(lit);
        EXPECT_EQ(ink & box, ink) << c.text << " ink " << ink << " box " << box;
        EXPECT_LT(ink.y + ink.height, box.y + box.height) << c.text << ": ink on the box's last row";
        if (c.byHeight)
            EXPECT_GE(ink.height * 10, box.height * 6) << c.text << " ink " << ink;
        else
            EXPECT_GE(ink.width * 10, box.width * 6) << c.text << " ink " << ink;
    }
}

TEST(BannerImage, EmptyCropGivesNothingAndWritesAreChecked)
{
    EXPECT_TRUE(ComposeBannerImage(cv::Mat(), "x").empty());
    StoreFolder dir;
    cv::Mat rgb(20, 30, CV_8UC3, cv::Scalar(255, 0, 0));   // red in RGB
    ASSERT_TRUE(WriteRgbImage(dir.path() + "/a.jpg", rgb));
    const cv::Mat back = cv::imread(dir.path() + "/a.jpg");   // BGR
    ASSERT_FALSE(back.empty());
    const cv::Vec3b c = back.at<cv::Vec3b>(10, 15);
    EXPECT_GT(c[2], 200);
    EXPECT_LT(c[0], 60);
    EXPECT_FALSE(WriteRgbImage(dir.path() + "/missing/a.jpg", rgb));
    EXPECT_FALSE(WriteRgbImage(dir.path() + "/b.jpg", cv::Mat()));
}

} // namespace
