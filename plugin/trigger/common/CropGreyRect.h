#pragma once
// A rectangle cut out of an 8-bit one-channel image.
#include <opencv2/core.hpp>

namespace trigger {

// x and y below 0 become 0; a cut that would pass the right or bottom edge is narrowed to
// end one pixel inside it; no cut (an empty image) when the width or height is then below 2
// or the image is not 8-bit one-channel. The cut shares the image's pixels.
cv::Mat CropGreyRect(const cv::Mat& grey, int x, int y, int width, int height);

}  // namespace trigger
