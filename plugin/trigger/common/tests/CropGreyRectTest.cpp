#include <gtest/gtest.h>

#include "CropGreyRect.h"

namespace {

struct CropCase {
    int x, y, w, h;
    int ex, ey, ew, eh;   // expected cut; ew 0 = no cut
};

std::ostream& operator<<(std::ostream& os, const CropCase& c)
{
    return os << "(" << c.x << "," << c.y << " " << c.w << "x" << c.h << ")";
}

class Crop : public ::testing::TestWithParam<CropCase> {};

TEST_P(Crop, CutsNarrowsOrRefuses)
{
    // 40 x 30, each pixel holds (x + 3 y) mod 256 so that a cut shows where it came from.
    cv::Mat img(30, 40, CV_8UC1);
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.cols; ++c) img.at<unsigned char>(r, c) = static_cast<unsigned char>((c + 3 * r) % 256);
    const CropCase& k = GetParam();
    const cv::Mat cut = trigger::CropGreyRect(img, k.x, k.y, k.w, k.h);
    if (k.ew == 0) {
        EXPECT_TRUE(cut.empty());
        return;
    }
    ASSERT_FALSE(cut.empty());
    ASSERT_EQ(k.ew, cut.cols);
    ASSERT_EQ(k.eh, cut.rows);
    EXPECT_EQ((k.ex + 3 * k.ey) % 256, cut.at<unsigned char>(0, 0));
    EXPECT_EQ((k.ex + k.ew - 1 + 3 * (k.ey + k.eh - 1)) % 256, cut.at<unsigned char>(k.eh - 1, k.ew - 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, Crop, ::testing::Values(
    CropCase{5, 4, 10, 8, 5, 4, 10, 8},         // inside
    CropCase{0, 0, 40, 30, 0, 0, 40, 30},       // the whole image ends at the edge: kept
    CropCase{-5, -3, 10, 10, 0, 0, 10, 10},     // negative corner moves to 0, size kept
    CropCase{30, 20, 20, 20, 30, 20, 9, 9},     // past the edges: ends one pixel inside
    CropCase{37, 0, 10, 10, 37, 0, 2, 10},      // narrowed to exactly 2: still a cut
    CropCase{38, 0, 10, 10, 0, 0, 0, 0},        // narrowed to 1: none
    CropCase{5, 5, 1, 10, 0, 0, 0, 0},          // width below 2: none
    CropCase{50, 5, 10, 10, 0, 0, 0, 0},        // starts outside: none
    CropCase{5, 5, 2147483647, 10, 5, 5, 34, 10}));  // no overflow on a huge width

TEST(Crop, RefusesAnImageThatIsNotGrey)
{
    const cv::Mat colour(30, 40, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_TRUE(trigger::CropGreyRect(colour, 0, 0, 10, 10).empty());
}

}  // namespace
