// The violation picture: band, two fitted lines, the read's outline, the source untouched.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "StoreTestSupport.h"
#include "platform/Paths.h"
#include "ViolationImage.h"

using namespace signalwatch;

namespace {

// Every channel of every pixel holds the same grey, so anything drawn later stands out against a
// known value. The read's box is left unset; a test that wants an outline fills it in.
FrameEntry Entry(int w, int h, unsigned char grey = 120)
{
    FrameEntry e;
    e.image = cv::Mat(h, w, CV_8UC3, cv::Scalar(grey, grey, grey));
    e.captureTime = wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 42);
    return e;
}

// Against Entry's capture time of 14:07:09.042, kRed lies 1037 ms earlier and kYellow 3792 ms
// earlier.
const wxDateTime kRed(5, wxDateTime::Mar, 2024, 14, 7, 8, 5);
const wxDateTime kYellow(5, wxDateTime::Mar, 2024, 14, 7, 5, 250);

// Bounding box of the pixels inside rows [top, bottom) that are not black.
cv::Rect Ink(const cv::Mat& m, int top, int bottom)
{
    // The limits start inside out, so the first pixel found sets all four; x1 still at -1
    // afterwards means the rows were black throughout.
    int x0 = m.cols, y0 = bottom, x1 = -1, y1 = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const cv::Vec3b p = m.at<cv::Vec3b>(y, x);
            if (p[0] || p[1] || p[2]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    if (x1 < 0) return cv::Rect();
    // x1 and y1 are the last inked column and row, hence the + 1: ink in rows 3 to 39 gives height
    // 37, and y + height is 40, the first row without ink.
    return cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

TEST(ViolationImage, TheBandAndItsTwoLinesLieWhereTheyShould)
{
    const FrameEntry e = Entry(1000, 1000);
    // A plain cv::Mat copy would share its pixels with the entry, and the comparison below could
    // then never find a change; clone gives separate ones.
    const cv::Mat source = e.image.clone();
    const cv::Mat out = DrawViolationImage("AB123CD", e, BannerPlace{wxString::FromUTF8("Città"), "Via Roma 1"}, kRed, kYellow);
    ASSERT_EQ(out.size(), e.image.size());
    EXPECT_EQ(cv::norm(e.image, source, cv::NORM_INF), 0.0) << "the entry's own image changed";

    const cv::Rect band = Ink(out, 0, 80);
    ASSERT_FALSE(band.empty());
    EXPECT_GE(band.x, 10);
    // The first line within rows 3..39, the second within 42..78; nothing else in the band.
    const cv::Rect first = Ink(out, 0, 41);
    // The split at row 41 also checks the gap: the limits below leave rows 40 and 41 blank between
    // the two lines, and row 79 blank under the second.
    const cv::Rect second = Ink(out, 41, 80);
    EXPECT_GE(first.y, 3);
    EXPECT_LE(first.y + first.height, 40);
    EXPECT_GE(second.y, 42);
    EXPECT_LE(second.y + second.height, 79);
    EXPECT_GT(first.height, 15) << "a short line fills most of its box's height";
    // Below the band the picture is the frame's.
    EXPECT_EQ(cv::norm(out.rowRange(80, 1000), source.rowRange(80, 1000), cv::NORM_INF), 0.0);
}

TEST(ViolationImage, ALongLineShrinksToTheWidth)
{
    const FrameEntry e = Entry(400, 1000);
    const wxString town(wxString::FromUTF8("Sant'Antonio di Gallura é à ù ò, Località Molto Lunga"));
    const cv::Mat out = DrawViolationImage("AB123CD", e, BannerPlace{town, town + town}, kRed, kYellow);
    const cv::Rect first = Ink(out, 0, 41);
    ASSERT_FALSE(first.empty());
    EXPECT_GE(first.x, 4);
    // Ink cannot reach past the picture, so text cut off at the right edge would end in column 399
    // and make this sum 400; a smaller sum shows that the line fits.
    EXPECT_LT(first.x + first.width, 400);
    EXPECT_LT(first.height, 25) << "the width decides the size";
}

TEST(ViolationImage, TheReadBoxIsOutlinedOnlyWhenThereIsOne)
{
    FrameEntry e = Entry(640, 480);
    const cv::Mat plain = DrawViolationImage("X", e, BannerPlace{}, kRed, kYellow);
    EXPECT_EQ(cv::norm(plain.rowRange(40, 480), e.image.rowRange(40, 480), cv::NORM_INF), 0.0);
    e.x = 100;
    e.y = 200;
    e.width = 50;
    e.height = 30;
    const cv::Mat boxed = DrawViolationImage("X", e, BannerPlace{}, kRed, kYellow);
    // The far edges lie at x + width and y + height, so this box has its corners at (100, 200) and
    // (150, 230). The last two points are the middles of the top and left edges.
    for (cv::Point p : {cv::Point(100, 200), cv::Point(150, 200), cv::Point(150, 230), cv::Point(100, 230),
                        cv::Point(125, 200), cv::Point(100, 215)})
        EXPECT_EQ(boxed.at<cv::Vec3b>(p), cv::Vec3b(200, 0, 0)) << p;
    // This form of at takes the row first: the pixel is x 125, y 215, the centre of the box, and
    // its grey shows that the outline is not filled.
    EXPECT_EQ(boxed.at<cv::Vec3b>(215, 125), cv::Vec3b(120, 120, 120));
}

TEST(ViolationImage, SavedAsJpegAndNothingForAnEmptyEntry)
{
    StoreFolder dir;
    const std::string file = dir.path() + "/v.jpg";
    EXPECT_EQ(SaveViolationImage("X", file, FrameEntry(), BannerPlace{}, kRed, kYellow), -1);
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(SaveViolationImage("X", file, Entry(320, 240), BannerPlace{}, kRed, kYellow), 0);
    const cv::Mat back = cv::imread(file);
    // JPEG is lossy, so only the size is compared and not the pixels.
    EXPECT_EQ(back.size(), cv::Size(320, 240));
    // An unwritable place gives no file and no failure.
    EXPECT_EQ(SaveViolationImage("X", dir.path() + "/missing/v.jpg", Entry(320, 240), BannerPlace{}, kRed, kYellow), 0);
}

TEST(ViolationImage, TheFirstLineNamesPlateTimeAndPlace)
{
    // Day, month and milliseconds are padded with zeros: 42 ms must come out as .042.
    EXPECT_EQ(FirstBannerLine("AB123CD", wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 42), BannerPlace{"Town", "Address"}),
              "Targa:AB123CD - Orario:05/03/2024 14:07:09.042 - Luogo:Town - Address");
}

}  // namespace
