/*
 * Composes the annotated picture in memory first and saves it as a separate step, so the drawing
 * can be used without touching the disk. DrawTransitBanner passes the composed picture and its
 * crop to WriteRgbImage, the crop under the name RoiPath derives.
 */
#include "TransitPicture.h"

#include <opencv2/imgproc.hpp>

#include "BannerImage.h"
#include "Utf8Text.h"

std::string TransitBannerText(const SceneFrame& f, const wxString& siteName, const wxString& plate)
{
    const wxString time = f.captureTime.IsValid() ? f.captureTime.Format("%d/%m/%Y %H:%M:%S") : wxString();
    return ToUtf8(wxString::Format("Time: %s  - %s  -  Lane: %s - Plate: %s", time, siteName, f.laneName, plate));
}

std::string RoiPath(const std::string& path)
{
    // Replaces the last four characters: "/img/a.jpg" gives "/img/a_roi.jpg".
    if (path.size() < 4) return path + "_roi.jpg";
    return path.substr(0, path.size() - 4) + "_roi.jpg";
}

cv::Mat ComposeTransitPicture(const SceneFrame& f, const wxString& siteName, const wxString& plate, cv::Mat* crop)
{
    if (crop) crop->release();
    if (f.image.empty()) return cv::Mat();
    // A plain Mat copy shares its pixels, so drawing without the clone would mark the caller's
    // frame and the crop taken from it.
    cv::Mat canvas = f.image.clone();
    const int w = canvas.cols, h = canvas.rows;
    // Integer division: 576 rows give a band of 57, fewer than 10 rows give none.
    const int band = h * 10 / 100;
    if (band > 0) canvas.rowRange(0, band).setTo(cv::Scalar(0, 0, 0));
    DrawFittedText(canvas, TransitBannerText(f, siteName, plate), cv::Scalar(255, 255, 255), w / 100, h / 100,
                   h * 9 / 100, w);
    if (f.width != 0 && f.height != 0) {
        // RGB order: dark red.
        const cv::Scalar red(200, 0, 0);
        const cv::Point a(f.x, f.y), b(f.x + f.width, f.y), c(f.x + f.width, f.y + f.height), d(f.x, f.y + f.height);
        cv::line(canvas, a, b, red, 1, cv::LINE_8);
        cv::line(canvas, b, c, red, 1, cv::LINE_8);
        cv::line(canvas, c, d, red, 1, cv::LINE_8);
        cv::line(canvas, d, a, red, 1, cv::LINE_8);
        const cv::Rect r(f.x, f.y, f.width, f.height);
        // The intersection equals the box only when the box lies wholly inside the frame.
        if (crop && f.width > 0 && f.height > 0 && (r & cv::Rect(0, 0, w, h)) == r) *crop = f.image(r).clone();
    }
    return canvas;
}

int DrawTransitBanner(const wxString& plate, const std::string& path, const SceneFrame& f, const wxString& siteName)
{
    if (f.image.empty()) return -1;
    cv::Mat crop;
    const cv::Mat picture = ComposeTransitPicture(f, siteName, plate, &crop);
    WriteRgbImage(path, picture);
    if (!crop.empty()) WriteRgbImage(RoiPath(path), crop);
    return 0;
}
