#pragma once
// EdgeFeed's settings: the description for the generic dialog and the answer read back.
#include <wx/string.h>

struct EdgeSettings {
    wxString instanceName;
    int listenPort = 1234;
    int laneId = 1;
    int direction = 0;   // 0 incoming, 1 outgoing
    wxString sceneFolder = "C:\\img";
    int useSubfolders = 1;
    int preFrames = 0;
    int postFrames = 0;
    int framesDelay = 500;
    int checkWhitelist = 0;
    int checkBlacklist = 0;
    int whitelistTolerance = 0;
    int blacklistTolerance = 0;
};

// Corrects out-of-range values in place, then describes the current values.
wxString BuildEdgeDescription(EdgeSettings& s);
// "<RESET><\RESET>" (the direction is kept) or a settings answer of twelve values; 1, or
// -1 when a value is missing (values read before it stay).
int ApplyEdgeSettings(EdgeSettings& s, const wxString& text);
