#pragma once
// Where the lane result view draws a lane's picture and each read's box and label.
#include <wx/gdicmn.h>

// The combo box strip at the top of the view.
constexpr int kLaneComboHeight = 25;

// The picture of pw x ph fitted, keeping its proportions, into the w x h view below the
// combo strip and centred there; empty when nothing can be drawn.
wxRect FitLaneResult(int pw, int ph, int w, int h);

struct ReadMarks {
    wxRect box;     // in the drawn picture's pixels
    wxRect label;   // same size as the box: below it in the upper half, above it otherwise
};
ReadMarks PlaceReadMarks(const wxRect& box, int pw, int ph, int dw, int dh);

// The label's point size: the text at 14 points scaled to fit the rectangle, at least 1.
int LabelPointSize(wxSize rect, wxSize textAt14);
