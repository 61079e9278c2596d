#pragma once
// The chosen lane's box in a sampled camera frame.
#include <opencv2/core.hpp>

namespace trigger {

// The lane box (x1, x2, y1, y2 per mille) in pixels of a width x height frame: left and top
// from the smaller corner, the box's width and height rounded down to multiples of 4 and
// kept inside the frame. Per mille products in 64 bits; values are taken within 0..2000.
// An empty rectangle when nothing is left.
cv::Rect LaneBoxRect(int width, int height, int x1, int x2, int y1, int y2);

}  // namespace trigger
