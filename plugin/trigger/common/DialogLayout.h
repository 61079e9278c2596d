#pragma once
// Where the settings dialog's children go for a client area of w x h: the live view on
// the left three quarters, the controls in a column on the right quarter, 20 pixels a row.
// The lane choice may need more to show its text (GTK draws a choice taller than 20
// pixels): the rows below it move down by what it takes more, the grid gets shorter.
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

DialogLayout LayOutDialog(int w, int h, int choiceHeight = 20);

}  // namespace trigger
