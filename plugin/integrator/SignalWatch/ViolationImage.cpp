/*
 * Composes the evidence picture with OpenCV: a black band across the top, two fitted text lines in
 * it and the outline of the read's box. Positions in the banner are thousandths of the picture
 * height, so it scales with the frame. Saving runs the same drawing first and writes only if that
 * gave a picture.
 */
#include "ViolationImage.h"
#include "Utf8Text.h"

#include <opencv2/imgproc.hpp>

#include "BannerImage.h"

namespace signalwatch {

namespace {

const cv::Scalar kWhite(255, 255, 255);

}  // namespace

void DrawLineInBox(cv::Mat& canvas, const wxString& text, int left, int top, int bottom, int right)
{
    DrawFittedText(canvas, ToUtf8(text), kWhite, left, top, bottom, right);
}

wxString FirstBannerLine(const wxString& plate, const wxDateTime& captureTime, const BannerPlace& place)
{
    // Milliseconds are added separately, padded to three digits, so 7 ms reads ".007".
    return wxString::Format("Targa:%s - Orario:%s.%03d - Luogo:%s - %s", plate,
                            captureTime.Format("%d/%m/%Y %H:%M:%S"), captureTime.GetMillisecond(), place.town,
                            place.address);
}

void DrawBannerBand(cv::Mat& canvas, const wxString& firstLine)
{
    const int w = canvas.cols, h = canvas.rows;
    // Integer division rounds down: 1080 rows give a band of 86, with the first line between rows
    // 3 and 42. Under 13 rows the band is 0 and no rectangle is drawn.
    const int band = h * 80 / 1000;
    if (band > 0) cv::rectangle(canvas, cv::Rect(0, 0, w, band), cv::Scalar(0, 0, 0), cv::FILLED);
    DrawLineInBox(canvas, firstLine, w / 100, h * 3 / 1000, h * 39 / 1000, w);
}

cv::Mat DrawViolationImage(const wxString& plate, const FrameEntry& entry, const BannerPlace& place,
                           const wxDateTime& redStart, const wxDateTime& yellowStart)
{
    // Any pixel type but 8-bit, three-channel is refused like a missing image.
    if (entry.image.empty() || entry.image.type() != CV_8UC3) return cv::Mat();
    // Copying a cv::Mat shares its pixels, so only a clone keeps the entry's image unchanged.
    cv::Mat canvas = entry.image.clone();
    const int w = canvas.cols, h = canvas.rows;
    DrawBannerBand(canvas, FirstBannerLine(plate, entry.captureTime, place));
    const wxString second = wxString::Format("Orario Rosso: %s.%03d - Orario Giallo: %s.%03d",
                                             redStart.Format("%d-%m-%Y %H:%M:%S"), redStart.GetMillisecond(),
                                             yellowStart.Format("%d-%m-%Y %H:%M:%S"), yellowStart.GetMillisecond());
    // At 1080 rows this line lies between 45 and 84, below the first and still inside the band.
    DrawLineInBox(canvas, second, w / 100, h * 42 / 1000, h * 78 / 1000, w);
    // Only a box with both sizes zero counts as no box.
    if (entry.width != 0 || entry.height != 0) {
        const cv::Scalar red(200, 0, 0);   // RGB
        const cv::Point a(entry.x, entry.y), b(entry.x + entry.width, entry.y),
            c(entry.x + entry.width, entry.y + entry.height), d(entry.x, entry.y + entry.height);
        cv::line(canvas, a, b, red, 1);
        cv::line(canvas, b, c, red, 1);
        cv::line(canvas, c, d, red, 1);
        cv::line(canvas, d, a, red, 1);
    }
    return canvas;
}

int SaveViolationImage(const wxString& plate, const std::string& fileName, const FrameEntry& entry,
                       const BannerPlace& place, const wxDateTime& redStart, const wxDateTime& yellowStart)
{
    const cv::Mat canvas = DrawViolationImage(plate, entry, place, redStart, yellowStart);
    if (canvas.empty()) return -1;
    // The outcome of the write is not looked at, so 0 means the picture was drawn, not that a file
    // exists.
    WriteRgbImage(fileName, canvas);
    return 0;
}

}  // namespace signalwatch
