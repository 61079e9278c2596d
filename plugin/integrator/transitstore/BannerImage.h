#pragma once
// Saved transit and scene pictures: the crop under a black band of a tenth of its height
// that carries one line of white text. OpenCV only, so any thread may draw.
#include <string>
#include <opencv2/core.hpp>

// A W x (H * 110 / 100) canvas, black, the RGB crop at row H / 10, text fitted into the band
// from x = W / 100, y = H / 100 to y = H / 10 - H / 100.
cv::Mat ComposeBannerImage(const cv::Mat& rgb, const std::string& textUtf8);

// One line fitted into the rectangle (clipped to the canvas) by the pixels it really inks:
// sized to 90 % of what fits its width or its height less the last row, whichever is
// smaller, left-aligned and centred vertically; nothing is drawn outside the rectangle.
void DrawFittedText(cv::Mat& canvas, const std::string& textUtf8, const cv::Scalar& colour, int left, int top,
                    int bottom, int right);

// Writes an RGB picture as JPEG (or the type of the name's extension); false when it failed.
bool WriteRgbImage(const std::string& path, const cv::Mat& rgb);
