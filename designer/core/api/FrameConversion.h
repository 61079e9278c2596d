#pragma once
// Turning a camera plug-in's frame into a 3-byte picture.
#include <cstddef>
#include <vector>
#include <opencv2/core.hpp>
#include "DorvApi.h"

// Packed 4:2:2 (U, Y0, V, Y1) to 3-byte pixels R, G, B; count / 4 groups, a remainder is ignored.
DORV_API void ConvertUyvyToRgb(const unsigned char* src, size_t count, unsigned char* dst);

// Fills picture (8-bit, 3 channels, width x height) from a frame of 1, 2, 3 or 4 bytes a pixel.
// Frames of 1, 2 and 4 bytes larger than 300 pixels keep the camera's first 300 raw bytes at
// the start of the picture (a frame stamp written there reaches the picture unchanged).
// scratch is reused between frames. False, with no picture, for a size that does not fit in
// memory arithmetic or a pixel size other than 1 to 4.
DORV_API bool ConvertFrame(const unsigned char* frame, int width, int height, int bytesPerPixel,
                  std::vector<unsigned char>& scratch, cv::Mat& picture);
