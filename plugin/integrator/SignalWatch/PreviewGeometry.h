#pragma once
// Geometry of the settings dialog's live preview: where the lane image sits in the window,
// how window points map to image pixels, which side of a drawn line the pointer picks, and
// the guide and side-tick segments drawn with a line.
#include <opencv2/core.hpp>

namespace signalwatch {

// The image shown in a client area, aspect kept and centred.
struct PreviewFit {
    int left = 0, top = 0;           // window position of the scaled image
    int width = 0, height = 0;       // scaled image size
    float scale = 1.0f;              // image pixels per window pixel
    int snapshotWidth = 0, snapshotHeight = 0;   // the crossing snapshot, a third of the fit
};

PreviewFit FitPreview(int clientWidth, int clientHeight, int imageWidth, int imageHeight);

// Whether a window point lies on the shown image (always false before an image was shown).
bool InsideImage(const PreviewFit& fit, const cv::Point& p);
// A window point in image pixels, truncated towards zero; points off the image map outside it.
cv::Point WindowToImage(const PreviewFit& fit, const cv::Point& p);

// The side of the line start->end that pointer picks: 0 within 45 degrees on the side
// reached by turning the line by -90 degrees (y grows downwards), 1 on the other side, 2
// outside both sectors or when the line or the pointer's distance is too short to tell.
int SideFromPointer(const cv::Point& start, const cv::Point& end, const cv::Point& pointer);
// The same decision from the angle in degrees between the line and the pointer.
int SideOfAngle(double degrees);

struct Segment {
    cv::Point a, b;
};

// The length used for a line's guides and ticks: its rounded length, at least 40.
int MarkLength(const cv::Point& p0, const cv::Point& p1);

// The side tick at the line's midpoint, MarkLength / divisor long: towards side 0 or 1, or
// across the line for side 2. False for any other side.
bool SideTick(const cv::Point& p0, const cv::Point& p1, int side, int divisor, Segment& tick);

// The two guide lines from start, MarkLength long, 45 degrees either side of the line.
void GuideLines(const cv::Point& start, const cv::Point& end, Segment& plus, Segment& minus);

}  // namespace signalwatch
