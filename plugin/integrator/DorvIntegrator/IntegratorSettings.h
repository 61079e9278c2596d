#pragma once
// The settings of DorvIntegrator: the description the generic settings dialog shows, and
// the dialog's answer read back by position.
#include <wx/string.h>

struct IntegratorSettings {
    int laneId = 1;
    int direction = 2;                 // 0 Incoming, 1 Outgoing, 2 Automatic
    wxString lprFolder = "C:\\img";
    int useSubfolders = 1;
    int bufferLen = 10;                // reads per vehicle
    int consecutiveError = 5;          // empty reads that end a vehicle
    int minRecurrence = 3;             // minimum reads of a plate
    int minCharDifference = 1;         // at most this many differing characters: a repeat
    int samePlateTimeout = 500;        // seconds
    wxString sceneFolder = "C:\\img";
    int preFrames = 0;
    int postFrames = 0;
    int framesDelay = 500;             // ms
    int checkWhitelist = 0;
    int checkBlacklist = 0;
    int whitelistTolerance = 0;
    int blacklistTolerance = 0;
    int learningMinutes = 0;
    int notWhitelistedCode = 1;
    int blacklistedCode = 4;
    int expiredCode = 2;
    wxString instanceName;
};

// The settings description; out-of-range values are corrected first, and kept corrected.
wxString BuildSettingsDescription(IntegratorSettings& s);

// The reset command or "<INTNAME>name<\INTNAME>" and the dialog's answer: 1, or -1 when
// one of the first seventeen values is missing (those read before it stay in force).
int ApplySettingsText(IntegratorSettings& s, const wxString& text);
