#pragma once
// What the settings dialog's grid edits of the traffic-light trigger, and how it reaches
// the running record.
#include <wx/string.h>

#include "MyTrigger.h"

namespace phasegate {

struct GridValues {
    wxString redBoard;      // a board's name, or "NO BOARD"
    int redPin = -1;
    wxString yellowBoard;
    int yellowPin = -1;
    int logic = 0;
    int maxRed = 0;         // seconds
    int maxYellow = 0;      // seconds
    int minYellow = 0;      // tenths of a second
    int delay = 0;          // tenths of a second
    int sensitivity = 0;
    int persistence = 0;    // milliseconds
};

// The values the grid shows when the dialog opens.
GridValues CurrentValues(Record& record);

// Stores the values in the running record, with the threshold they give, and makes the
// drawn area the saved one. A time limit of 0 or less is stored as -1 (no limit), as the
// settings text reads it, so the trigger acts alike before and after the project is
// reopened.
void ApplyGridValues(const GridValues& values, Record& record);

}  // namespace phasegate
