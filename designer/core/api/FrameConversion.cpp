/*
 * Converts camera frames of 1 to 4 bytes a pixel into a 3-byte picture. ConvertFramePixels checks
 * the size, allocates the picture and converts; ConvertFrame calls it and then lays the first raw
 * bytes back over the result. Grey and 4:2:2 frames are built in scratch and copied from there,
 * the other two formats go straight into the picture.
 */
#include "FrameConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {
inline unsigned char Clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Arithmetic shift right by 10: rounds towards minus infinity, also for negative products.
inline int Shr10(int v) { return v >= 0 ? v >> 10 : -((-v + 1023) >> 10); }

// The factors are in 1024ths, 1435 being about 1.40. With y = 100, u = 0, v = 10 the shifts give
// 14 and 7, so the pixel is 114, 93, 100.
inline void PutPixel(unsigned char* d, int y, int u, int v)
{
    d[0] = Clamp(y + Shr10(1435 * v));
    d[1] = Clamp(y - Shr10(352 * u) - Shr10(731 * v));
    d[2] = Clamp(y + Shr10(1814 * u));
}

const size_t kStampBytes = 300;
}

void ConvertUyvyToRgb(const unsigned char* src, size_t count, unsigned char* dst)
{
    for (size_t g = 0; g < count / 4; ++g, src += 4, dst += 6) {
        const int u = src[0] - 128, y0 = src[1], v = src[2] - 128, y1 = src[3];
        PutPixel(dst, y0, u, v);
        PutPixel(dst + 3, y1, u, v);
    }
}

bool ConvertFramePixels(const unsigned char* frame, int width, int height, int bytesPerPixel,
                        std::vector<unsigned char>& scratch, cv::Mat& picture)
{
    if (!frame || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) {
        picture.release();
        return false;
    }
    // Multiplied in 64 bits because two int sizes can overflow an int. The limit below lets
    // through at most 536,870,911 pixels.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // Both the camera's frame and our 3-byte picture must be addressable with int steps.
    if (pixels * 4 > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        picture.release();
        return false;
    }
    const size_t n = static_cast<size_t>(pixels);

    // create keeps the existing memory when size and type are unchanged, so another Mat sharing it
    // sees the new frame.
    picture.create(height, width, CV_8UC3);
    unsigned char* out = picture.data;   // continuous
    switch (bytesPerPixel) {
    case 3:
        std::memcpy(out, frame, n * 3);
        break;
    case 4:
        for (size_t i = 0; i < n; ++i) {
            out[i * 3] = frame[i * 4];
            out[i * 3 + 1] = frame[i * 4 + 1];
            out[i * 3 + 2] = frame[i * 4 + 2];
        }
        break;
    case 1:
        scratch.resize(n * 3);
        for (size_t i = 0; i < n; ++i) scratch[i * 3] = scratch[i * 3 + 1] = scratch[i * 3 + 2] = frame[i];
        std::memcpy(out, scratch.data(), n * 3);
        break;
    case 2:
        scratch.resize(n * 3);
        ConvertUyvyToRgb(frame, n * 2, scratch.data());
        // A 3 x 3 frame has four whole groups for eight pixels; without this the ninth would show
        // what scratch held before.
        if (n % 2) std::memset(scratch.data() + (n - 1) * 3, 0, 3);   // the odd last pixel has no group
        std::memcpy(out, scratch.data(), n * 3);
        break;
    }
    return true;
}

bool ConvertFrame(const unsigned char* frame, int width, int height, int bytesPerPixel,
                  std::vector<unsigned char>& scratch, cv::Mat& picture)
{
    if (!ConvertFramePixels(frame, width, height, bytesPerPixel, scratch, picture)) return false;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // More than 300 pixels means both buffers hold at least 300 bytes. They cover the first 100
    // pixels of the picture; a 3-byte frame already has them from its plain copy.
    if (bytesPerPixel != 3 && n > kStampBytes) std::memcpy(picture.data, frame, kStampBytes);
    return true;
}
