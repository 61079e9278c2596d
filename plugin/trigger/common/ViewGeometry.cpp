/*
 * Converts points between view pixels and per mille with truncating 64-bit arithmetic, so a round
 * trip can lose a pixel, and sizes the band's font.
 */
#include "ViewGeometry.h"

#include <algorithm>
#include <cstdint>

namespace trigger {

namespace {
std::int32_t ToPerMille(int v, int origin, int size)
{
    // The caller has ruled out size 0. For origin 0 and size 600, 100 gives 166, which
    // PerMilleToView draws at 99.
    const std::int64_t p = (static_cast<std::int64_t>(v) - origin) * 1000 / size;
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(p, 0), 1000));
}
}  // namespace

AreaPoint ViewToPerMille(int x, int y, const PictureRect& r)
{
    AreaPoint p;
    if (r.width < 1 || r.height < 1) return p;
    p.x = ToPerMille(x, r.left, r.width);
    p.y = ToPerMille(y, r.top, r.height);
    return p;
}

void PerMilleToView(const AreaPoint& p, const PictureRect& r, int& x, int& y)
{
    x = static_cast<int>(r.left + static_cast<std::int64_t>(r.width) * p.x / 1000);
    y = static_cast<int>(r.top + static_cast<std::int64_t>(r.height) * p.y / 1000);
}

double BandFontSize(int viewWidth, int measuredWidth, int measuredHeight)
{
    const double w = measuredWidth > 0 ? measuredWidth : viewWidth;
    const double h = measuredHeight > 0 ? measuredHeight : 25;
    if (w <= 0) return 315.0 / h;
    // The tighter limit wins: text 400 x 20 in a view 200 wide gets min(15.75, 6.3) = 6.3.
    return std::min(315.0 / h, 12.6 * viewWidth / w);
}

}  // namespace trigger
