#pragma once
// One picture message of the JPEG-over-TCP image server: a 12-byte header with the queue
// time, the JPEG file and the two end bytes 0xEE 0xEE.
#include <cstdint>
#include <ctime>
#include <vector>

#include <opencv2/core.hpp>

#include "DorvApi.h"

// The size a picture is sent at: mode 0 352 pixels wide, mode 1 704, keeping the aspect ratio
// (taken as a single-precision float first, so the height may come out one short); other
// modes keep the size.
DORV_API void JpegSendSize(int sizeMode, int width, int height, int& outWidth, int& outHeight);

// The header: 0x20 0xAA, year / 100, month 0..11, day, hour, minute, second, the low 16 bits
// of the JPEG length (high byte first), two zero bytes.
DORV_API void JpegMessageHeader(const std::tm& queued, size_t jpegLength, uint8_t header[12]);

// The whole message for an RGB picture (8-bit, 1, 3 or 4 channels): 1 and the message, -1
// when the picture cannot be turned into an image, -2 when its height is 0 or less.
DORV_API int BuildJpegMessage(int sizeMode, const cv::Mat& picture, const std::tm& queued,
                              std::vector<uint8_t>& message);
