#pragma once
// One buffered frame, and what the saving thread receives for a reported transit.
#include <cstdint>

#include <opencv2/core.hpp>
#include <wx/datetime.h>
#include <wx/string.h>

namespace signalwatch {

struct FrameEntry {
    std::uint32_t tick = 0;
    int frameNumber = 0;      // the frame counter; 0 for scene frames
    cv::Mat image;            // RGB; copies share the pixels
    wxDateTime captureTime;   // local time with milliseconds
    wxString label = "--";
    int x = 0, y = 0, width = 0, height = 0;
    int reserved1 = 0, reserved2 = 0;
    wxString laneName;
};

struct ViolationRecord {
    std::uint32_t tick = 0;
    int placeId = 0;
    wxString plate;
    wxString secondText;
    wxDateTime transitTime;
};

}  // namespace signalwatch
