#pragma once
// Where the settings dialog's children go for a client area of w x h: the live view on
// the left three quarters, the controls in a column on the right quarter.
#include "PictureFit.h"

namespace trigger {

struct DialogLayout {
    PictureRect viewPanel;      // black panel behind the view, outlined in grey
    PictureRect controlPanel;   // black panel behind the controls, outlined in grey
    PictureRect view;
    PictureRect laneChoice, startSampling, stopSampling, pauseSampling;
    PictureRect grid;
    PictureRect update, removeArea, saveExit;
};

DialogLayout LayOutDialog(int w, int h);

}  // namespace trigger
