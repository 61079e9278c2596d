#pragma once
// A camera plug-in's frame as an 8-bit three-channel picture (red, green, blue).
#include <vector>

#include <opencv2/core.hpp>

namespace trigger {

// Fills picture from a width x height frame of 1 (grey: each byte in all three channels),
// 2 (packed 4:2:2 YUV), 3 (copied) or 4 bytes a pixel (the first three of every four).
// buffer is reused between frames and grows with the frame. False, with no picture, for
// any other pixel size and for a size whose byte count does not fit in memory arithmetic.
bool FillFrame(const unsigned char* frame, int width, int height, int bytesPerPixel,
               std::vector<unsigned char>& buffer, cv::Mat& picture);

}  // namespace trigger
