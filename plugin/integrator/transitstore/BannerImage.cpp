#include "BannerImage.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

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

// Draws the line with org as FreeType's (or the built-in font's) own origin.
void Render(cv::freetype::FreeType2* font, cv::Mat& canvas, const std::string& text, cv::Point org, int height,
            const cv::Scalar& colour)
{
    if (font) {
        font->putText(canvas, text, org, height, colour, -1, cv::LINE_AA, false);
        return;
    }
    cv::putText(canvas, text, org, cv::FONT_HERSHEY_SIMPLEX, height / 22.0, colour, 1, cv::LINE_AA);
}

// The box of the pixels the line really inks at this height, relative to its origin: glyphs
// start below FreeType's origin and descenders reach below any measured height.
cv::Rect Ink(cv::freetype::FreeType2* font, const std::string& text, int height)
{
    int baseline = 0;
    const cv::Size m = font ? font->getTextSize(text, height, -1, &baseline)
                            : cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, height / 22.0, 1, &baseline);
    const int margin = 2 * height + 4;
    // FreeType draws only into three channels.
    cv::Mat drawn(m.height + baseline + 2 * margin, m.width + 2 * margin, CV_8UC3, cv::Scalar(0, 0, 0)), mask;
    Render(font, drawn, text, cv::Point(margin, margin), height, cv::Scalar(255, 255, 255));
    cv::extractChannel(drawn, mask, 0);
    std::vector<cv::Point> lit;
    cv::findNonZero(mask, lit);
    if (lit.empty()) return cv::Rect();
    return cv::boundingRect(lit) - cv::Point(margin, margin);
}

} // namespace

void DrawFittedText(cv::Mat& canvas, const std::string& text, const cv::Scalar& colour, int left, int top, int bottom,
                    int right)
{
    const cv::Rect box = cv::Rect(left, top, right - left, bottom - top) & cv::Rect(0, 0, canvas.cols, canvas.rows);
    if (box.empty() || text.empty()) return;
    cv::freetype::FreeType2* font = Font();
    // Sized by the ink at a large height, then checked at the chosen one (hinting and
    // anti-aliasing do not scale exactly). The box's last row stays clear.
    constexpr int kProbe = 100;
    const cv::Rect probe = Ink(font, text, kProbe);
    if (probe.empty()) return;
    const int fitW = box.width, fitH = box.height - 1;
    int height = static_cast<int>(std::min(0.9 * kProbe * fitW / probe.width, 0.9 * kProbe * fitH / probe.height));
    cv::Rect ink;
    for (; height >= 1; --height) {
        ink = Ink(font, text, height);
        if (!ink.empty() && ink.width <= fitW && ink.height <= fitH) break;
    }
    if (height < 1) return;
    // Drawn into the box itself, ink left-aligned and centred vertically.
    cv::Mat area = canvas(box);
    const cv::Point org(-ink.x, (fitH - ink.height) / 2 - ink.y);
    Render(font, area, text, org, height, colour);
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
