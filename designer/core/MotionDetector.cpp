/*
 * Finds the moving area of a crop by comparing it with a slowly adapting background. Each Update
 * shrinks the crop to 320 columns, blends it into the running average, thresholds the difference
 * and scales the box around the changed pixels back to crop size. The result depends on the calls
 * before it, so one detector should see one lane's crops in order.
 */
#include "MotionDetector.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace {
const int kSmallWidth = 320;
const int kDiffThreshold = 50;   // a difference above this is motion
const int kWiden = 5;
}

int MotionDetector::Update(const cv::Mat& grey)
{
    const int W = grey.cols, H = grey.rows;
    // An inverted box, x1 > x2, means no motion; the early returns leave it so.
    motionBox_[0] = W; motionBox_[1] = H; motionBox_[2] = 0; motionBox_[3] = 0;
    smallFrame_.release();
    if (W < 20 || H < 20) return -1;

    // One factor serves both axes: 1280 x 720 gives s = 4 and hs = 180.
    const float s = static_cast<float>(W) / 320.0f;
    const int hs = static_cast<int>(static_cast<float>(H) / s);
    // A crop more than 320 times wider than high has no row at the small size: no motion.
    if (hs < 1) return -1;
    cv::resize(grey, smallFrame_, cv::Size(kSmallWidth, hs), 0, 0, cv::INTER_LINEAR);

    if (runningAverage_.empty() || runningAverage_.size() != smallFrame_.size()) {
        // A new size starts the background afresh: the first frame is the background.
        runningAverage_ = cv::Mat::zeros(smallFrame_.size(), CV_32FC1);
        background_.create(smallFrame_.size(), CV_8UC1);
        // Weight 1.0 copies the frame, so the first one shows no difference.
        cv::accumulateWeighted(smallFrame_, runningAverage_, 1.0);
    } else {
        // Each frame counts for a hundredth: an object that differs by 100 and stands still falls
        // to the threshold of 50 after about 69 updates.
        cv::accumulateWeighted(smallFrame_, runningAverage_, 0.01);
    }
    cv::convertScaleAbs(runningAverage_, background_, 1.0, 0.0);

    cv::Mat diff;
    cv::absdiff(smallFrame_, background_, diff);
    cv::threshold(diff, diff, kDiffThreshold, 255, cv::THRESH_BINARY);

    int x1 = kSmallWidth, y1 = hs, x2 = 0, y2 = 0;
    for (int r = 0; r < diff.rows; ++r) {
        const unsigned char* row = diff.ptr<unsigned char>(r);
        for (int c = 0; c < diff.cols; ++c) {
            if (row[c] > 128) {
                x1 = std::min(x1, c); x2 = std::max(x2, c);
                y1 = std::min(y1, r); y2 = std::max(y2, r);
            }
        }
    }
    // Columns 100 to 140 widen to 95 to 145, at s = 4 380 to 580. With no changed pixel x1 becomes
    // 315 and x2 5, so the box stays inverted.
    x1 = std::max(0, x1 - kWiden);
    y1 = std::max(0, y1 - kWiden);
    x2 += kWiden; if (x2 >= kSmallWidth) x2 = kSmallWidth - 1;
    y2 += kWiden; if (y2 >= hs) y2 = hs - 1;

    int bx1 = static_cast<int>(static_cast<float>(x1) * s);
    int by1 = static_cast<int>(static_cast<float>(y1) * s);
    int bx2 = static_cast<int>(static_cast<float>(x2) * s);
    int by2 = static_cast<int>(static_cast<float>(y2) * s);
    if (bx1 < 0) bx1 = 0;
    if (by1 < 0) by1 = 0;
    if (bx2 > W) bx2 = W - 1;
    if (by2 > H) by2 = H - 1;
    motionBox_[0] = bx1; motionBox_[1] = by1; motionBox_[2] = bx2; motionBox_[3] = by2;
    return 0;
}
