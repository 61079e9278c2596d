#pragma once
// One lane crop kept by the integrator: an RGB copy, when it came and whence.
#include <cstdint>
#include <opencv2/core.hpp>
#include <wx/datetime.h>
#include <wx/string.h>

struct BufferedFrame {
    std::uint32_t tick = 0;   // when it was stored
    int number = 0;           // its LPR or scene frame number
    cv::Mat image;            // RGB, width x height; shared, never changed once stored
    wxDateTime captureTime;
    wxString laneName;
};

// A transit whose scene images are still to be saved.
struct SceneJob {
    std::uint32_t tick = 0;   // of the chosen lane frame
    wxString plate;
    wxDateTime readTime;      // capture time of the chosen lane frame
};
