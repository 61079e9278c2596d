#pragma once
// The lane's part of a camera frame as the settings dialog's sampling cuts it, and the
// image its plate reader gets.
#include <opencv2/core.hpp>

namespace signalwatch {

// The lane box (per mille of the frame; corners clamped to 0..1000 and put in order) on a
// frame of width x height: position truncated, sizes rounded down to a multiple of 4 so
// that the crop's rows carry no padding. Empty when nothing of the frame is left.
cv::Rect LaneCropRect(int x1, int x2, int y1, int y2, int width, int height);

// The reader's input: the RGB crop in grey, weighed as RGB (as the designer's lanes do).
cv::Mat ReaderImage(const cv::Mat& rgbCrop);

}  // namespace signalwatch
