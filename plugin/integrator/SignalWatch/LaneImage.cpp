#include "LaneImage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace signalwatch {

namespace {

int PerMille(int v) { return std::min(1000, std::max(0, v)); }

// v per mille of size, truncated; 64-bit so that no frame size overflows.
int Scale(int v, int size) { return static_cast<int>(static_cast<std::int64_t>(v) * size / 1000); }

int DownToFour(int v) { return v - v % 4; }

}  // namespace

cv::Rect LaneCropRect(int x1, int x2, int y1, int y2, int width, int height)
{
    if (width <= 0 || height <= 0) return cv::Rect();
    x1 = PerMille(x1), x2 = PerMille(x2), y1 = PerMille(y1), y2 = PerMille(y2);
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const cv::Rect r(Scale(x1, width), Scale(y1, height), DownToFour(Scale(x2 - x1, width)),
                     DownToFour(Scale(y2 - y1, height)));
    // x1*W/1000 + (x2-x1)*W/1000 never passes x2*W/1000 <= W: the box stays inside.
    if (r.width <= 0 || r.height <= 0) return cv::Rect();
    return r;
}

cv::Mat ReaderImage(const cv::Mat& rgbCrop)
{
    cv::Mat grey;
    if (rgbCrop.empty()) return grey;
    cv::cvtColor(rgbCrop, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

}  // namespace signalwatch
