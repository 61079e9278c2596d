#pragma once
// Image helpers used by every stage; images are 8-bit one-channel, an empty Mat is "no image".
#include <vector>
#include <opencv2/core.hpp>
#include "CandidatoTarga.h"

// Copy of a rectangle; negative x, y become 0 and a rectangle past the edge is cut one pixel
// short of it. Empty when the result is narrower or lower than 2 pixels.
cv::Mat CropImage(const cv::Mat& image, int x, int y, int w, int h);
// Copy with every horizontal run longer than maxRun + 1 blacked out, with rowsAbove rows above
// it (the plate reader clears two, the container reader none).
cv::Mat EraseLongRows(const cv::Mat& image, int maxRun, int rowsAbove = 2);
// Copy with long vertical runs blacked out, 3 columns either side.
cv::Mat EraseLongColumns(const cv::Mat& image, int minRun);

struct FitPoint {
    double x, y;
};
// Least-squares line; slope and intercept 0 below minPoints points (the plate reader fits from
// three, the container reader from two) or for a vertical set.
LineFit FitLine(const std::vector<FitPoint>& points, size_t minPoints = 3);

// Groups points into straight lines, visiting them in order: a point joins every line whose
// direction from that line's last point it continues (the second point of a line sets the
// direction when within firstLimit degrees; later points within 10 degrees of it, and within
// laterLimit degrees of the horizontal), then starts a line of its own. Members are indices.
ArrayCluster GroupIntoLines(const std::vector<cv::Point>& centres, int firstLimit, int laterLimit);

// Mean of image over the non-zero pixels of mask (same size); 0 without any.
double MaskedMean(const cv::Mat& image, const cv::Mat& mask);
// Rounding of a float with halves away from zero, and with halves toward zero.
int RoundHalfAway(double v);
int RoundHalfTowardZero(double v);
