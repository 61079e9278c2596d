/*
 * Clamps a requested rectangle to a grey image and returns a view of it.
 */
#include "CropGreyRect.h"

#include <cstdint>

namespace trigger {

cv::Mat CropGreyRect(const cv::Mat& grey, int x, int y, int width, int height)
{
    if (grey.type() != CV_8UC1) return cv::Mat();
    // 64-bit sums cannot overflow for int input.
    std::int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    std::int64_t w = width, h = height;
    // With 100 columns, x 40 and width 70, w becomes 59 and the last column is 98.
    if (x0 + w > grey.cols) w = grey.cols - x0 - 1;
    if (y0 + h > grey.rows) h = grey.rows - y0 - 1;
    if (w < 2 || h < 2) return cv::Mat();
    return grey(cv::Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(w), static_cast<int>(h)));
}

}  // namespace trigger
