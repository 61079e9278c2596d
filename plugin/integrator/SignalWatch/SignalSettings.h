#pragma once
// The keyed settings text of the red-light integrator: one tag per key, written and read in
// one fixed order, with the values a reset gives.
#include <wx/string.h>

namespace signalwatch {

struct StopLine {
    int defined = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int direction = 0;   // 0: the far side lies to the left of x0,y0 -> x1,y1; 1: to the right; 2: either
};

struct SignalSettings {
    int laneId = 0;
    wxString town, address;
    int direction = 0;
    wxString imageFolder;
    int useSubfolders = 0;
    int recLen = 0;
    int consErr = 0;
    int numMinRec = 0;
    int minChar = 0;
    int timeout = 0;
    int preOcr = 0, postOcr = 0, delayOcr = 0;
    int preScene = 0, postScene = 0, delayScene = 0;
    int checkWhite = 0, checkBlack = 0;
    int whiteTol = 0, blackTol = 0;
    wxString yellowBoard;
    int yellowPin = 0;
    wxString redBoard;
    int redPin = 0;
    wxString aliveBoard;
    int alivePin = 0;
    StopLine savedStop;   // what GetSettings writes
    int errTransit = 0, errMemory = 0, errCamera = 0, errOcr = 0;
    int cameraTime = 0, ocrTime = 0;
};

// "<INTEGRATORPLUGIN>" with "TITLE" and every key in order, one element a line.
wxString WriteSettingsText(const SignalSettings& s);
// Reads every key: a missing int reads 0, a missing text reads empty. The stop-line keys go
// to stop (the working line) and to savedStop alike.
void ReadSettingsText(const wxString& text, SignalSettings& s, StopLine& stop);
// The reset values; DIRECTION and the stop-line points and side stay, both stop-line flags
// become 0.
void ResetSettings(SignalSettings& s, StopLine& stop);

}  // namespace signalwatch
