#pragma once
// Test images drawn with OpenCV's Hershey fonts: plates and single glyphs.
#include <string>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct TextStyle {
    int font = cv::FONT_HERSHEY_SIMPLEX;
    int thickness = 3;
    int charHeight = 30;  // pixels, cap height
    int ink = 30, ground = 210;
    int spacing = 8;      // extra pixels between characters
};

// Draws text centred in a w x h image, one character after the other.
inline cv::Mat RenderText(const std::string& text, int w, int h, const TextStyle& st = TextStyle(),
                          int rowGap = 0, const std::string& secondRow = "") {
    cv::Mat img(h, w, CV_8UC1, cv::Scalar(st.ground));
    int base = 0;
    double scale = st.charHeight / (double)cv::getTextSize("0", st.font, 1.0, st.thickness, &base).height;
    auto drawRow = [&](const std::string& row, int baseline) {
        int total = 0;
        for (char c : row) total += cv::getTextSize(std::string(1, c), st.font, scale, st.thickness, &base).width + st.spacing;
        int x = (w - total) / 2;
        for (char c : row) {
            std::string s(1, c);
            cv::putText(img, s, cv::Point(x, baseline), st.font, scale, cv::Scalar(st.ink), st.thickness, cv::LINE_AA);
            x += cv::getTextSize(s, st.font, scale, st.thickness, &base).width + st.spacing;
        }
    };
    if (secondRow.empty()) {
        drawRow(text, (h + st.charHeight) / 2);
    } else {
        int top = (h - 2 * st.charHeight - rowGap) / 2;
        drawRow(text, top + st.charHeight);
        drawRow(secondRow, top + 2 * st.charHeight + rowGap);
    }
    return img;
}

// One glyph, bright ink on a dark ground, cut to its ink box with a small margin.
inline cv::Mat RenderGlyph(char c, int font, int thickness, int height) {
    int base = 0;
    double scale = height / (double)cv::getTextSize("0", font, 1.0, thickness, &base).height;
    cv::Mat img(height * 2 + 20, height * 2 + 20, CV_8UC1, cv::Scalar(0));
    cv::putText(img, std::string(1, c), cv::Point(10, height + 10), font, scale, cv::Scalar(255), thickness, cv::LINE_AA);
    std::vector<cv::Point> ink;
    cv::findNonZero(img > 128, ink);
    if (ink.empty()) return cv::Mat();
    cv::Rect r = cv::boundingRect(ink);
    r.x -= 1; r.y -= 1; r.width += 2; r.height += 2;
    r &= cv::Rect(0, 0, img.cols, img.rows);
    return img(r).clone();
}
