#include "BannerImage.h"

#include <algorithm>
#include <memory>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kMeasureHeight = 14;

// One font per thread: FreeType faces are not shared between threads.
cv::freetype::FreeType2* Font()
{
    thread_local cv::Ptr<cv::freetype::FreeType2> font;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        try {
            cv::Ptr<cv::freetype::FreeType2> f = cv::freetype::createFreeType2();
            f->loadFontData(kFont, 0);
            font = f;
        } catch (const cv::Exception&) {
            font.release();   // drawn with the built-in font instead
        }
    }
    return font.get();
}

cv::Size Measure(cv::freetype::FreeType2* font, const std::string& text, int height)
{
    int baseline = 0;
    if (font) return font->getTextSize(text, height, -1, &baseline);
    const double scale = height / 22.0;
    cv::Size s = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, 1, &baseline);
    return cv::Size(s.width, s.height + baseline);
}

} // namespace

void DrawFittedText(cv::Mat& canvas, const std::string& text, const cv::Scalar& colour, int left, int top, int bottom,
                    int right)
{
    const int availW = right - left;
    const int availH = bottom - top;
    if (availW <= 0 || availH <= 0 || text.empty()) return;
    cv::freetype::FreeType2* font = Font();
    const cv::Size m = Measure(font, text, kMeasureHeight);
    const double tw = m.width > 0 ? m.width : availW;
    const double th = m.height > 0 ? m.height : availH;
    const int byWidth = static_cast<int>(availW * 12.6 / tw);
    const int byHeight = static_cast<int>(availH * 12.6 / th);
    const int height = std::min(byWidth, byHeight);
    if (height < 1) return;
    const cv::Size m2 = Measure(font, text, height);
    const int y = top + (availH - m2.height) / 2;
    if (font) {
        font->putText(canvas, text, cv::Point(left, y), height, colour, -1, cv::LINE_AA, false);
    } else {
        int baseline = 0;
        const double scale = height / 22.0;
        const cv::Size s = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, 1, &baseline);
        cv::putText(canvas, text, cv::Point(left, y + s.height), cv::FONT_HERSHEY_SIMPLEX, scale, colour, 1,
                    cv::LINE_AA);
    }
}

cv::Mat ComposeBannerImage(const cv::Mat& rgb, const std::string& text)
{
    if (rgb.empty()) return cv::Mat();
    const int w = rgb.cols, h = rgb.rows;
    cv::Mat canvas(h * 110 / 100, w, CV_8UC3, cv::Scalar(0, 0, 0));
    const int band = h / 10;
    const int rows = std::min(h, canvas.rows - band);
    rgb.rowRange(0, rows).copyTo(canvas(cv::Rect(0, band, w, rows)));
    DrawFittedText(canvas, text, cv::Scalar(255, 255, 255), w / 100, h / 100, h / 10 - h / 100, w);
    return canvas;
}

bool WriteRgbImage(const std::string& path, const cv::Mat& rgb)
{
    if (rgb.empty()) return false;
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    try {
        return cv::imwrite(path, bgr);
    } catch (const cv::Exception&) {
        return false;
    }
}
