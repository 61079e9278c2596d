#pragma once
// Drawing one read on a lane's overlay picture (RGB).
#include <opencv2/core.hpp>
#include "LPRResult.h"
#include "DorvApi.h"

// r.box in overlay pixels, r.confidence the read's score. Only reads whose average per
// character is above 70 are drawn: a blue box and the plate in white on a black label,
// above the plate in the lower half of the picture, below it in the upper half.
DORV_API void DrawLPRResult(cv::Mat& overlay, const LPRResult& r);
