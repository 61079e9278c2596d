#pragma once
// The transit picture of the pushed-read integrators: the frame with a black band over its
// top tenth carrying time, site, lane and plate, the plate's box outlined in dark red, and
// the plate crop beside it ("_roi.jpg") when the box lies inside the frame. OpenCV only.
#include <string>
#include <wx/string.h>

#include "SceneFrames.h"

// The band's text.
std::string TransitBannerText(const SceneFrame& frame, const wxString& siteName, const wxString& plate);

// Draws and saves the picture at path (type from its extension); -1 when the frame has no
// image (nothing written), else 0 (a failed write is silent).
int DrawTransitBanner(const wxString& plate, const std::string& path, const SceneFrame& frame,
                      const wxString& siteName);

// The picture as it would be saved, and the crop ("_roi.jpg") or an empty one.
cv::Mat ComposeTransitPicture(const SceneFrame& frame, const wxString& siteName, const wxString& plate,
                              cv::Mat* crop = nullptr);

std::string RoiPath(const std::string& path);
