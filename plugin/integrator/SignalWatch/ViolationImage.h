#pragma once
// The violation picture: the chosen frame under a two-line black banner (plate, time and
// place; the red and yellow phase starts), with the read's box outlined, saved as JPEG.
// OpenCV only, so the lane thread may draw.
#include <string>

#include <opencv2/core.hpp>
#include <wx/datetime.h>
#include <wx/string.h>

#include "FrameEntry.h"

namespace signalwatch {

struct BannerPlace {
    wxString town;
    wxString address;
};

// The banner drawn on a copy of the entry's image; the entry is not changed. Empty when the
// entry holds no image.
cv::Mat DrawViolationImage(const wxString& plate, const FrameEntry& entry, const BannerPlace& place,
                           const wxDateTime& redStart, const wxDateTime& yellowStart);

// Draws and writes the picture: 0, or -1 when the entry holds no image. A picture that
// cannot be written leaves no file and no message.
int SaveViolationImage(const wxString& plate, const std::string& fileName, const FrameEntry& entry,
                       const BannerPlace& place, const wxDateTime& redStart, const wxDateTime& yellowStart);

// The black band and the first banner line, shared with the saving thread's pictures.
void DrawBannerBand(cv::Mat& canvas, const wxString& firstLine);
// One white line fitted into the box from (left, top) to (right, bottom), kept inside it.
void DrawLineInBox(cv::Mat& canvas, const wxString& text, int left, int top, int bottom, int right);
wxString FirstBannerLine(const wxString& plate, const wxDateTime& captureTime, const BannerPlace& place);

}  // namespace signalwatch
