/*
 * Maps window points to image pixels for the preview and computes the segments shown around a
 * line. The fit from FitPreview is what InsideImage and WindowToImage work on; the line functions
 * need only points, with y growing downwards.
 */
#include "PreviewGeometry.h"

#include <algorithm>
#include <cmath>

#include "PictureFit.h"

namespace signalwatch {

namespace {

const double kQuarterTurn = 1.57075;   // the design's own approximation of pi/2
const double kEighthTurn = 0.785375;

int Mid(int a, int b) { return (a + b) / 2; }

// A negative length goes the opposite way, which SideTick uses for a tick across the line.
cv::Point Along(const cv::Point& from, double length, double angle)
{
    return cv::Point(static_cast<int>(from.x + length * std::cos(angle)),
                     static_cast<int>(from.y + length * std::sin(angle)));
}

}  // namespace

PreviewFit FitPreview(int w, int h, int iw, int ih)
{
    const PictureRect r = FitPicture(w, h, iw, ih);
    PreviewFit f;
    f.left = r.left;
    f.top = r.top;
    f.width = r.width;
    f.height = r.height;
    // An image 1000 wide shown 500 wide gives 2. The fallback avoids a division by zero.
    f.scale = f.width > 0 ? static_cast<float>(iw) / static_cast<float>(f.width) : 1.0f;
    f.snapshotWidth = f.width / 3;
    f.snapshotHeight = f.height / 3;
    return f;
}

bool InsideImage(const PreviewFit& f, const cv::Point& p)
{
    // Half open: left 10 and width 100 accept x from 10 to 109.
    return f.left <= p.x && p.x < f.left + f.width && f.top <= p.y && p.y < f.top + f.height;
}

cv::Point WindowToImage(const PreviewFit& f, const cv::Point& p)
{
    return cv::Point(static_cast<int>((p.x - f.left) * f.scale), static_cast<int>((p.y - f.top) * f.scale));
}

int SideOfAngle(double theta)
{
    if (theta >= -45.0 && theta <= 0.0) return 0;
    if (theta > 0.0 && theta <= 45.0) return 1;
    return 2;
}

int SideFromPointer(const cv::Point& start, const cv::Point& end, const cv::Point& pointer)
{
    const float ux = static_cast<float>(end.x - start.x), uy = static_cast<float>(end.y - start.y);
    const float vx = static_cast<float>(pointer.x - start.x), vy = static_cast<float>(pointer.y - start.y);
    const float lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
    // Also keeps the division below away from zero.
    if (lu < 1.0f || lv <= 1.0f) return 2;
    // The cross product over both lengths is the sine of the angle. Rounding could push it just
    // past 1, where asin gives no number, hence the clamp. Line (0,0) to (10,0) with the pointer
    // at (10,5) gives about 0.447, or 27 degrees: side 1.
    const float s = std::max(-1.0f, std::min(1.0f, (ux * vy - vx * uy) / (lu * lv)));
    return SideOfAngle(std::asin(s) * 180.0 / 3.1415);
}

int MarkLength(const cv::Point& p0, const cv::Point& p1)
{
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const int length = static_cast<int>(std::lround(std::sqrt(dx * dx + dy * dy)));
    return std::max(40, length);
}

bool SideTick(const cv::Point& p0, const cv::Point& p1, int side, int divisor, Segment& tick)
{
    if (side < 0 || side > 2 || divisor <= 0) return false;
    const double a = std::atan2(static_cast<double>(p1.y - p0.y), static_cast<double>(p1.x - p0.x));
    const cv::Point m(Mid(p0.x, p1.x), Mid(p0.y, p1.y));
    // Whole-number division: length 100 with divisor 8 gives 12.
    const int t = MarkLength(p0, p1) / divisor;
    switch (side) {
    case 1:
        tick = Segment{m, Along(m, t, a + kQuarterTurn)};
        break;
    case 0:
        tick = Segment{m, Along(m, t, a - kQuarterTurn)};
        break;
    default:
        // Reaches t both ways from the midpoint, so it spans twice the tick of side 0 or 1.
        tick = Segment{Along(m, -t, a + kQuarterTurn), Along(m, t, a + kQuarterTurn)};
        break;
    }
    return true;
}

void GuideLines(const cv::Point& start, const cv::Point& end, Segment& plus, Segment& minus)
{
    // For equal points atan2 gives 0, so the guides open around the horizontal with length 40.
    const double b = std::atan2(static_cast<double>(end.y - start.y), static_cast<double>(end.x - start.x));
    const int length = MarkLength(start, end);
    plus = Segment{start, Along(start, length, b + kEighthTurn)};
    minus = Segment{start, Along(start, length, b - kEighthTurn)};
}

}  // namespace signalwatch
