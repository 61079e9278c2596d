#include "LaneCrop.h"

#include <algorithm>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

LaneCropPlan PlanLaneCrop(int W, int H, int x1, int y1, int x2, int y2,
                          const std::vector<LanePoint>& shape)
{
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    LaneCropPlan plan;
    plan.x0 = static_cast<int>(static_cast<long long>(x1) * W / 1000);
    plan.y0 = static_cast<int>(static_cast<long long>(y1) * H / 1000);
    int w = static_cast<int>(static_cast<long long>(x2 - x1) * W / 1000);
    w = w / 4 * 4;
    plan.width = w / 16 * 16;
    plan.height = static_cast<int>(static_cast<long long>(y2 - y1) * H / 1000);
    plan.polygon.reserve(shape.size());
    for (const LanePoint& p : shape) {
        const int px = static_cast<int>(static_cast<long long>(p.x) * W / 1000);
        const int py = static_cast<int>(static_cast<long long>(p.y) * H / 1000);
        plan.polygon.emplace_back(std::abs(px - plan.x0), std::abs(py - plan.y0));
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
    if (x + width > source.cols) width = source.cols - x - 1;
    if (y + height > source.rows) height = source.rows - y - 1;
    if (width < 2 || height < 2) return cv::Mat();
    if (mask.cols < width || mask.rows < height) return cv::Mat();   // the mask covers the plan's size
    cv::Mat crop = cv::Mat::zeros(height, width, source.type());
    source(cv::Rect(x, y, width, height)).copyTo(crop, mask(cv::Rect(0, 0, width, height)));
    return crop;
}
