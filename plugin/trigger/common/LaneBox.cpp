#include "LaneBox.h"

#include <algorithm>
#include <cstdint>

namespace trigger {

namespace {
std::int64_t PerMille(int v) { return std::min(std::max(v, 0), 2000); }

// One side: start and length in pixels, the length a multiple of 4 that ends in the frame.
void Side(std::int64_t a, std::int64_t b, std::int64_t size, int& start, int& length)
{
    if (b < a) std::swap(a, b);
    std::int64_t s = a * size / 1000;
    std::int64_t len = (b - a) * size / 1000;
    if (s > size) s = size;
    if (s + len > size) len = size - s;
    len = len / 4 * 4;
    start = static_cast<int>(s);
    length = static_cast<int>(len);
}
}  // namespace

cv::Rect LaneBoxRect(int width, int height, int x1, int x2, int y1, int y2)
{
    if (width <= 0 || height <= 0) return cv::Rect();
    cv::Rect r;
    Side(PerMille(x1), PerMille(x2), width, r.x, r.width);
    Side(PerMille(y1), PerMille(y2), height, r.y, r.height);
    if (r.width <= 0 || r.height <= 0) return cv::Rect();
    return r;
}

}  // namespace trigger
