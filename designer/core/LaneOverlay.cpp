/*
 * Draws a read's box and a plate label whose text is scaled to the box width; reads that ReadDrawn
 * turns down leave the picture untouched.
 */
#include "LaneOverlay.h"

#include <opencv2/imgproc.hpp>
#include "SearchWindow.h"

namespace {
const cv::Scalar kBlue(0, 0, 255);   // RGB
const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBlack(0, 0, 0);
}

void DrawLPRResult(cv::Mat& overlay, const LPRResult& r)
{
    if (!ReadDrawn(r.plate, ReadAverage(r.plate, r.confidence))) return;
    const int x = r.box[0], y = r.box[1], w = r.box[2], h = r.box[3];
    cv::rectangle(overlay, cv::Point(x, y), cv::Point(x + w, y + h), kBlue, 3, cv::LINE_8);

    const std::string text(r.plate.utf8_str());
    const int font = cv::FONT_HERSHEY_DUPLEX;
    int baseline = 0;
    const cv::Size one = cv::getTextSize(text, font, 1.0, 1, &baseline);
    // Measured at scale 1 first: a text 150 wide on a box 100 wide gives 0.9 * 100 / 150 = 0.6, so
    // it fills about 90 pixels. A text without width keeps scale 1.
    const double s = one.width > 0 ? 0.9 * w / one.width : 1.0;
    const cv::Size sz = cv::getTextSize(text, font, s, 1, &baseline);
    const int tw = sz.width, th = sz.height;
    const int cx = x + w / 2;

    cv::Point a, b, origin;
    if (y > overlay.rows / 2) {
        a = {cx - w / 2, y - th - 10};
        b = {cx + w / 2, y};
        origin = {cx - tw / 2, y - 5};
    } else {
        // The origin is the text's baseline, 5 pixels above the label's bottom. With y 100, h 30
        // and th 20 the label runs from 132 to 162 and the baseline is 157.
        a = {cx - w / 2, y + h + 2};
        b = {cx + w / 2, y + h + 2 + th + 10};
        origin = {cx - tw / 2, y + h + 2 + th + 5};
    }
    cv::rectangle(overlay, a, b, kBlack, cv::FILLED, cv::LINE_8);
    cv::rectangle(overlay, a, b, kBlue, 2, cv::LINE_8);
    cv::putText(overlay, text, origin, font, s, kWhite, 1, cv::LINE_8);
}
