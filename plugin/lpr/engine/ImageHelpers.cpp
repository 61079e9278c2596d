/*
 * Supplies the pixel and geometry routines that the reading stages share: cropping, blacking out
 * long runs, fitting and grouping points into lines, masked means and rounding. Nothing keeps
 * state between calls, and the image functions return their own pixels, so a result can be changed
 * without touching its source. GroupIntoLines leans on FitLine to follow the direction of a
 * growing line.
 */
#include "ImageHelpers.h"
#include <cmath>
#include <opencv2/imgproc.hpp>

cv::Mat CropImage(const cv::Mat& image, int x, int y, int w, int h) {
    if (image.empty()) return cv::Mat();
    // Only the corner moves while w and h stay: x = -5 with w = 20 covers columns 0 to 19, not 0
    // to 14.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // An x beyond the last column makes w negative here, which the size test below turns into an
    // empty result.
    if (x + w > image.cols) w = image.cols - x - 1;
    if (y + h > image.rows) h = image.rows - y - 1;
    if (w < 2 || h < 2) return cv::Mat();
    return image(cv::Rect(x, y, w, h)).clone();
}

cv::Mat EraseLongRows(const cv::Mat& image, int maxRun, int rowsAbove) {
    cv::Mat out = image.clone();
    for (int y = 0; y < image.rows; y++) {
        const unsigned char* p = image.ptr<unsigned char>(y);
        int x = 0;
        while (x < image.cols) {
            if (!p[x]) { x++; continue; }
            int start = x;
            while (x < image.cols && p[x]) x++;
            // Away from the right edge, end is the column after the run, so end - start is its
            // length: with maxRun 20 a run of 21 stays and one of 22 goes.
            int end = x < image.cols ? x : image.cols - 1;
            if (end - start > maxRun + 1)
                cv::rectangle(out, cv::Point(start, y - rowsAbove), cv::Point(end, y), cv::Scalar(0), -1, 8);
        }
    }
    return out;
}

cv::Mat EraseLongColumns(const cv::Mat& image, int minRun) {
    cv::Mat out = image.clone();
    for (int x = 0; x < image.cols; x++) {
        int i = x - 3;
        int first = -1, last = -1;
        for (int y = 0; y < image.rows; y++) {
            // The source is tested, not the copy: clearing column x also clears the three columns
            // to its right, whose runs must still be measured whole.
            if (image.at<unsigned char>(y, x)) {
                if (first < 0) first = y;
                last = y;
            } else if (first >= 0) {
                if (last - first >= minRun)
                    cv::rectangle(out, cv::Point(i, first), cv::Point(i + 6, last), cv::Scalar(0), -1, 8);
                first = -1;
            }
        }
        if (first >= 0 && image.rows - first >= minRun)
            cv::rectangle(out, cv::Point(i, first), cv::Point(i + 6, image.rows), cv::Scalar(0), 1, 8);
    }
    return out;
}

LineFit FitLine(const std::vector<FitPoint>& points, size_t minPoints) {
    LineFit f;
    if (points.size() < minPoints || points.size() < 2) return f;
    double n = (double)points.size(), sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const FitPoint& p : points) {
        sx += p.x; sy += p.y; sxy += p.x * p.y; sxx += p.x * p.x;
    }
    double det = n * sxx - sx * sx;
    // For whole-number coordinates det is 0 just when all x are equal. The points (0,0), (10,1),
    // (20,2) give det 600 and slope 60 / 600 = 0.1.
    if ((long long)std::fabs(det) == 0) return f;
    f.slope = (n * sxy - sx * sy) / det;
    f.intercept = (sy * sxx - sx * sxy) / det;
    return f;
}

double MaskedMean(const cv::Mat& image, const cv::Mat& mask) {
    if (image.empty() || mask.empty() || image.size() != mask.size()) return 0.0;
    double sum = 0;
    long long n = 0;
    for (int y = 0; y < image.rows; y++) {
        const unsigned char* p = image.ptr<unsigned char>(y);
        const unsigned char* m = mask.ptr<unsigned char>(y);
        for (int x = 0; x < image.cols; x++)
            if (m[x]) { sum += p[x]; n++; }
    }
    return n ? sum / (double)n : 0.0;
}

int RoundHalfAway(double v) { return (int)(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// 2.5 gives 2 and -2.5 gives -2, so shifts to the left and to the right stay symmetrical.
int RoundHalfTowardZero(double v) { return (int)(v < 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }

ArrayCluster GroupIntoLines(const std::vector<cv::Point>& centres, int firstLimit, int laterLimit) {
    ArrayCluster lines;
    for (int m = 0; m < (int)centres.size(); m++) {
        const int cx = centres[m].x, cy = centres[m].y;
        for (ComponentCluster& g : lines) {
            const int dx = cx - g.lastX, dy = cy - g.lastY;
            // A point to the left of the last one gives an angle near 180 degrees and is refused,
            // so centres should come from left to right.
            const int angle = dx == 0 ? 90 : (int)std::floor(std::atan2((double)dy, (double)dx) * 180.0 / 3.1415);
            bool accept = false;
            if (g.count == 1) {
                if (std::abs(angle) <= firstLimit) { accept = true; g.angle = angle; }
            } else if (std::abs(angle - g.angle) <= 10 && std::abs(angle) <= laterLimit) {
                accept = true;
                // The direction is refitted over all members and the new point, which makes three
                // points at least, as FitLine needs. The slope is taken as an angle in radians,
                // which is close for flat lines.
                std::vector<FitPoint> pts;
                for (int k : g.members) pts.push_back({(double)centres[k].x, (double)centres[k].y});
                pts.push_back({(double)cx, (double)cy});
                g.angle = (int)std::floor(FitLine(pts).slope * 180.0 / 3.1415);
            }
            if (accept) {
                g.members.push_back(m);
                g.count++;
                g.lastX = cx;
                g.lastY = cy;
            }
        }
        // Three level points give the groups {0,1,2}, {1,2} and {2}, so the caller has to choose
        // among overlapping lines.
        ComponentCluster g;
        g.count = 1;
        g.members.push_back(m);
        g.lastX = cx;
        g.lastY = cy;
        lines.push_back(g);
    }
    return lines;
}
