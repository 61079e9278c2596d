#pragma once
// One lane crop queued on a lane's LPR thread; with other fields filled, one row of the
// project's recent results. Copies share the image; only the queue releases it.
#include <wx/string.h>
#include <wx/datetime.h>
#include <cstdint>
#include "DorvApi.h"

struct DORV_API LPRPackage {
    cv::Mat* image = nullptr;     // crop (8-bit, 3 channels, RGB); null in a results row
    wxDateTime time;              // invalid until set
    std::uint32_t tick = 0;
    wxString plate;
    wxString integratorName;
    wxString imageFile;
    wxString extraText;
    int countryId = 0;
    wxString isoCountry;
    int direction = 0;            // 0 incoming, other values outgoing
    int box[4] = {0, 0, 0, 0};    // x, y, width, height

    LPRPackage() = default;
    LPRPackage(const LPRPackage& other) = default;          // shares image
    LPRPackage& operator=(const LPRPackage& other) = default;
    ~LPRPackage() = default;                                 // never releases image
};
