#pragma once
// Where in a lane crop the LPR plug-in looks, and which reads the lane keeps.
#include <wx/string.h>
#include "DorvApi.h"

struct SearchWindow {
    int x = 0, y = 0, w = 0, h = 0;
};

// W x H: the crop; deltaX/deltaY: margins in percent of W and H; seed (x, y, w, h): the best
// read of the previous package when seedValid; motion (x1, y1, x2, y2): the detector's box
// when motionRan.
DORV_API SearchWindow ComputeSearchWindow(int W, int H, int deltaX, int deltaY, bool seedValid,
                                 const int seed[4], bool motionRan, const int motion[4]);

// The window is worth a read only when it is more than 20 wide and 10 high.
inline bool WindowReadable(const SearchWindow& w) { return w.w > 20 && w.h > 10; }

// Average character confidence of a read: score / plate length; a negative score counts as 0.
DORV_API int ReadAverage(const wxString& plate, int score);
// A read is kept (logged, reported, seeds the next window) above 40 ...
inline bool ReadAccepted(const wxString& plate, int average) { return !plate.empty() && average > 40; }
// ... and drawn on the overlay stream above 70.
inline bool ReadDrawn(const wxString& plate, int average) { return !plate.empty() && average > 70; }
