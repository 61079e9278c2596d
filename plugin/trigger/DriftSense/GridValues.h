#pragma once
// What the settings dialog's grid edits of the motion trigger, and how it reaches the
// running record.
#include "MyTrigger.h"

namespace driftsense {

struct GridValues {
    int logic = 0;         // 0 direct, 1 negated
    int mode = 0;          // 1 transition, 0 level
    int delay = 0;         // tenths of a second
    int duration = 0;      // seconds
    int sensitivity = 0;
    int persistence = 0;   // crops
};

// The values the grid shows when the dialog opens.
GridValues CurrentValues(Record& record);

// Stores the values in the running record, with the threshold they give, and makes the
// drawn area the saved one.
void ApplyGridValues(const GridValues& values, Record& record);

}  // namespace driftsense
