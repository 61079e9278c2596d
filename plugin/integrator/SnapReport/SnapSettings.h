#pragma once
// SnapReport's settings: the description for the generic dialog and the answer read back.
#include <wx/string.h>

struct SnapSettings {
    wxString instanceName;
    wxString imagesFolder = "C:\\img";
    int useSubfolders = 1;
    wxString reportFolder = "C:\\report";
};

wxString BuildSnapDescription(SnapSettings& s);
// "<RESET><\RESET>" or a settings answer of three values; 1, or -1 when one is missing.
int ApplySnapSettings(SnapSettings& s, const wxString& text);
