#pragma once
// The triggers' motion measurement: the detection area of each new frame, scaled to
// 200 x 200 and smoothed, compared with the same of the frame before. The mean absolute
// grey difference (0..255) is the motion value; each plug-in decides from it in its own way.
#include <opencv2/core.hpp>

#include "TriggerRecord.h"

namespace trigger {

// Side of the square the area is measured at, whatever its size in the frame.
constexpr int kAreaSide = 200;

// A plug-in's decision, called with the image lock held.
class MotionDecision {
public:
    virtual ~MotionDecision() = default;
    // No live area: the motion state has just been set to 0.
    virtual void NoArea() {}
    // A motion value was measured (and stored in the record).
    virtual void Decide(float motionValue) = 0;
};

// Whether the measurement takes the image lock or its caller (the dialog's grab thread,
// which keeps it while it handles a sampled frame) already holds it.
enum class ImageLock { Take, Held };

// Measures one frame of the lane: 8-bit, one channel (grey) or three (red, green, blue).
// Returns 0, or -1 when no grey working image can be made of it (then nothing changes).
// An area whose box in the frame is 10 pixels or less in either direction is not cut
// afresh: the measurement goes on with the area image it has, and with none it ends.
int MeasureMotion(const cv::Mat& image, TriggerRecord& record, MotionDecision& decision,
                  ImageLock lock = ImageLock::Take);

}  // namespace trigger
