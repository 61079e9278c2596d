/*
 * Draws tracks, the stop line and read boxes straight into the pixels of the image it is given,
 * with colours listed red first.
 */
#include "PreviewDrawing.h"

#include <opencv2/imgproc.hpp>

#include "PreviewGeometry.h"

namespace signalwatch {

void DrawTracks(cv::Mat& image, const std::vector<VehicleTrack>& tracks, int recLen)
{
    // A recLen of -1 becomes 4294967295. With 0 every track passes, but one with a single read has
    // no segment to draw.
    const size_t minReads = static_cast<size_t>(static_cast<unsigned>(recLen));
    for (const VehicleTrack& t : tracks) {
        if (t.reads.size() < minReads) continue;
        for (size_t i = 1; i < t.reads.size(); ++i)
            cv::line(image, t.reads[i - 1].centre, t.reads[i].centre, cv::Scalar(0, 200, 0), 1, cv::LINE_8);
    }
}

void DrawStopLine(cv::Mat& image, const StopLine& line)
{
    if (!line.defined) return;
    const cv::Point p0(line.x0, line.y0), p1(line.x1, line.y1);
    const cv::Scalar blue(0, 0, 255);   // the image is R, G, B
    cv::line(image, p0, p1, blue, 2, cv::LINE_8);
    Segment tick;
    if (SideTick(p0, p1, line.direction, 8, tick)) cv::line(image, tick.a, tick.b, blue, 1, cv::LINE_8);
}

void DrawReadBox(cv::Mat& image, const cv::Rect& box)
{
    cv::rectangle(image, cv::Point(box.x, box.y), cv::Point(box.x + box.width, box.y + box.height),
                  cv::Scalar(0, 255, 0), 1, cv::LINE_8);
}

}  // namespace signalwatch
