#pragma once
// The settings description every camera plug-in returns and the answer it takes back.
#include <wx/string.h>
#include "DorvApi.h"

struct CameraSettings {
    wxString address;
    wxString user;
    wxString password;
    int maxFps = 25;
};

// Labels of the first two parameters differ between camera types; the rest is fixed.
DORV_API wxString CameraSettingsText(const wxString& addressLabel, const wxString& userLabel,
                                     const CameraSettings& current);

// Takes up to four <VALUE> elements in order (address, user, password, max fps); the first
// one missing leaves it and every later setting unchanged.
DORV_API void ApplyCameraSettingsAnswer(const wxString& answer, CameraSettings& settings);
