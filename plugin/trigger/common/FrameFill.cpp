/*
 * Turns a raw camera frame into a three-channel picture: the size is checked first, then each
 * pixel size has its own conversion. Grey and YUV frames pass through the reusable buffer, the
 * others go straight into the picture.
 */
#include "FrameFill.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "FrameConversion.h"

namespace trigger {

bool FillFrame(const unsigned char* frame, int width, int height, int bytesPerPixel,
               std::vector<unsigned char>& buffer, cv::Mat& picture)
{
    // Released before the checks, so a refused frame leaves no old picture behind. It also makes
    // create allocate anew instead of overwriting pixels that another Mat may share.
    picture.release();
    if (!frame || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // Both the frame and the picture must be addressable with int steps.
    if (pixels * 4 > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    const size_t n = static_cast<size_t>(pixels);

    picture.create(height, width, CV_8UC3);
    unsigned char* out = picture.data;   // continuous
    switch (bytesPerPixel) {
    case 1:
        buffer.resize(n * 3);
        for (size_t i = 0; i < n; ++i) buffer[i * 3] = buffer[i * 3 + 1] = buffer[i * 3 + 2] = frame[i];
        std::memcpy(out, buffer.data(), n * 3);
        break;
    case 2:
        buffer.resize(n * 3);
        ConvertUyvyToRgb(frame, n * 2, buffer.data());
        // The buffer keeps bytes between frames, so the last pixel is blanked rather than left
        // with old content.
        if (n % 2) std::memset(buffer.data() + (n - 1) * 3, 0, 3);   // an odd last pixel has no group
        std::memcpy(out, buffer.data(), n * 3);
        break;
    case 3:
        std::memcpy(out, frame, n * 3);
        break;
    case 4:
        for (size_t i = 0; i < n; ++i) std::memcpy(out + i * 3, frame + i * 4, 3);
        break;
    }
    return true;
}

}  // namespace trigger
