/*
 * Turns a lane's per-mille box and polygon into pixels, then cuts the lane out of a picture.
 * PlanLaneCrop does the arithmetic, MakeLaneMask draws the plan's polygon, and MaskedCrop copies
 * the pixels under that mask, so plan and mask must belong together.
 */
#include "LaneCrop.h"

#include <algorithm>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

namespace {
// A per-mille value brought into 0..2000: a box reaching past the frame is still cut at its
// edge (MaskedCrop), but a lane edited far past it must not cost more than twice the frame.
long long PerMille(int v) { return std::min(std::max(v, 0), 2000); }
}

LaneCropPlan PlanLaneCrop(int W, int H, int x1, int y1, int x2, int y2,
                          const std::vector<LanePoint>& shape)
{
    long long a1 = PerMille(x1), b1 = PerMille(y1), a2 = PerMille(x2), b2 = PerMille(y2);
    if (a2 < a1) std::swap(a1, a2);
    if (b2 < b1) std::swap(b1, b2);
    const long long w64 = std::max(W, 0), h64 = std::max(H, 0);
    LaneCropPlan plan;
    plan.x0 = static_cast<int>(a1 * w64 / 1000);
    plan.y0 = static_cast<int>(b1 * h64 / 1000);
    // Both divisions round down. On a 1920 pixel wide picture, x from 100 to 433 starts at pixel
    // 192 and spans 639 pixels, which become 624.
    int w = static_cast<int>((a2 - a1) * w64 / 1000);
    w = w / 4 * 4;
    plan.width = w / 16 * 16;
    plan.height = static_cast<int>((b2 - b1) * h64 / 1000);
    plan.polygon.reserve(shape.size());
    for (const LanePoint& p : shape) {
        const long long px = PerMille(p.x) * w64 / 1000;
        const long long py = PerMille(p.y) * h64 / 1000;
        // Points become distances from the crop origin; x 433 above gives 831 - 192 = 639, past
        // the crop's right edge, where fillPoly clips it.
        plan.polygon.emplace_back(static_cast<int>(std::llabs(px - plan.x0)),
                                  static_cast<int>(std::llabs(py - plan.y0)));
    }
    return plan;
}

cv::Mat MakeLaneMask(const LaneCropPlan& plan)
{
    if (plan.width <= 0 || plan.height <= 0) return cv::Mat();
    if (plan.polygon.empty()) return cv::Mat(plan.height, plan.width, CV_8UC1, cv::Scalar(255));
    cv::Mat mask = cv::Mat::zeros(plan.height, plan.width, CV_8UC1);
    const cv::Point* pts = plan.polygon.data();
    const int n = static_cast<int>(plan.polygon.size());
    cv::fillPoly(mask, &pts, &n, 1, cv::Scalar(255), cv::LINE_8, 0);
    return mask;
}

cv::Mat MaskedCrop(const cv::Mat& source, const cv::Mat& mask, int x, int y, int width, int height)
{
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // With 1920 columns, x 1500 and width 480 are cut to 419; an area ending exactly at the edge
    // stays whole. An origin beyond the picture makes the size negative, which the next test
    // rejects.
    if (x + width > source.cols) width = source.cols - x - 1;
    if (y + height > source.rows) height = source.rows - y - 1;
    if (width < 2 || height < 2) return cv::Mat();
    if (mask.cols < width || mask.rows < height) return cv::Mat();   // the mask covers the plan's size
    // The masked copy writes only where the mask is set, so the black has to be there first.
    cv::Mat crop = cv::Mat::zeros(height, width, source.type());
    source(cv::Rect(x, y, width, height)).copyTo(crop, mask(cv::Rect(0, 0, width, height)));
    return crop;
}
