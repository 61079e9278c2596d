#pragma once
// One plate read as the lane thread keeps it between the LPR plug-in and the lane output.
#include <wx/string.h>
#include "Components.h"

struct LPRResult {
    int box[4] = {0, 0, 0, 0};    // x, y, width, height
    int confidence = 0;           // the read's score; the per-character average once handed on
    int templateMatch = -1;
    int charHeight = 0;
    wxString info;
    ArrayComp candidates1;
    ArrayComp candidates2;
    ArrayComp candidates3;
    wxString plate;
};
