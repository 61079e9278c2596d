#pragma once
// VegaFeed's settings: the description for the generic dialog and the answer read back.
#include <wx/string.h>

struct VegaSettings {
    wxString instanceName;
    int listenPort = 1234;
    int laneId = 1;
    wxString sceneFolder = "C:\\img";
    int useSubfolders = 1;
    int preFrames = 0;
    int postFrames = 0;
    int framesDelay = 500;
    int checkWhitelist = 0;
    int checkBlacklist = 0;
    int whitelistTolerance = 0;
    int blacklistTolerance = 0;
    int learningMinutes = 0;   // "Delta Whitelist"
};

// Corrects out-of-range values in place, then describes the current values.
wxString BuildVegaDescription(VegaSettings& s);
// "<RESET><\RESET>" or a settings answer; 1, or -1 when one of the first eleven values is
// missing (values read before it stay).
int ApplyVegaSettings(VegaSettings& s, const wxString& text);
