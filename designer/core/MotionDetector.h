#pragma once
// The lane's built-in motion detector: a running background of the lane's grey crop on a
// copy 320 pixels wide, and the box around the pixels that differ from it.
#include <opencv2/core.hpp>
#include "DorvApi.h"

class DORV_API MotionDetector {
public:
    // grey: the lane crop, 8-bit 1-channel W x H (not changed). 0 after an update,
    // -1 (nothing moved) when the crop is under 20 pixels in either dimension or too flat
    // to keep a row at 320 pixels wide.
    int Update(const cv::Mat& grey);

    // x1, y1, x2, y2 in crop pixels; x1 > x2 means nothing moved.
    const int* motionBox() const { return motionBox_; }
    bool HasBackground() const { return !runningAverage_.empty(); }

private:
    cv::Mat runningAverage_;   // 32-bit float, 320 x hs
    cv::Mat background_;       // runningAverage_ as 8 bits
    cv::Mat smallFrame_;       // the current crop scaled to 320 wide
    int motionBox_[4] = {0, 0, 0, 0};
};
