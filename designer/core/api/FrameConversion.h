#pragma once
// Turning a camera plug-in's frame into a 3-byte picture.
#include <cstddef>
#include <vector>
#include <opencv2/core.hpp>
#include "DorvApi.h"

// Packed 4:2:2 (U, Y0, V, Y1) to 3-byte pixels R, G, B; count / 4 groups, a remainder is ignored.
DORV_API void ConvertUyvyToRgb(const unsigned char* src, size_t count, unsigned char* dst);

// Fills picture (8-bit, 3 channels R, G, B, width x height) from a frame of 1 (grey: each
// byte in all three channels), 2 (packed 4:2:2; an odd last pixel is black), 3 (copied) or 4
// bytes a pixel (the first three of every four). scratch is reused between frames and grows
// with them. False, with no picture, for a size that does not fit in memory arithmetic or a
// pixel size other than 1 to 4.
DORV_API bool ConvertFramePixels(const unsigned char* frame, int width, int height, int bytesPerPixel,
                                 std::vector<unsigned char>& scratch, cv::Mat& picture);

// As ConvertFramePixels, for the designer's lanes: frames of 1, 2 and 4 bytes larger than 300
// pixels keep the camera's first 300 raw bytes at the start of the picture (a frame stamp
// written there reaches the picture unchanged).
DORV_API bool ConvertFrame(const unsigned char* frame, int width, int height, int bytesPerPixel,
                           std::vector<unsigned char>& scratch, cv::Mat& picture);
