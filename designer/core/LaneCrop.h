#pragma once
// Cutting one lane out of a camera picture: the box, the polygon mask and the masked copy.
#include <vector>
#include <opencv2/core.hpp>
#include "DorvApi.h"

struct LanePoint {
    int x = 0, y = 0;   // per mille of the frame
};

struct LaneCropPlan {
    int x0 = 0, y0 = 0;             // crop origin in picture pixels
    int width = 0, height = 0;      // width a multiple of 16
    std::vector<cv::Point> polygon; // in crop pixels
};

// Box (x1, y1, x2, y2) and polygon in per mille of a W x H picture. A box stored with its
// corners swapped is taken from its smaller corner; values are taken within 0..2000.
DORV_API LaneCropPlan PlanLaneCrop(int W, int H, int x1, int y1, int x2, int y2,
                          const std::vector<LanePoint>& shape);

// 8-bit mask of the plan's size: the polygon filled with 255 on 0; a lane without polygon
// points keeps its whole box.
DORV_API cv::Mat MakeLaneMask(const LaneCropPlan& plan);

// Copy of the width x height area at (x, y) of source where mask is set, black elsewhere;
// cut to end one pixel short of the source's edge. Empty when less than 2 x 2 is left.
DORV_API cv::Mat MaskedCrop(const cv::Mat& source, const cv::Mat& mask, int x, int y, int width, int height);
