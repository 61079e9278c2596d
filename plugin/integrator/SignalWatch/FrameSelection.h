#pragma once
// Which buffered frames document a transit: PRE frames before it, the transit itself and
// POST frames after it, DELAY ms apart, each the frame nearest its target time.
#include <vector>

#include <wx/datetime.h>

namespace signalwatch {

struct SaveTarget {
    size_t frame;      // index into the frame times
    int fileIndex;     // 1 .. PRE + POST + 1
    int position;      // 0 .. PRE + POST
};

// times: capture times oldest first. On equal distances the older frame wins; a target
// with no frame inside its search bound is left out. One frame may serve several targets.
std::vector<SaveTarget> SelectSaveFrames(const std::vector<wxDateTime>& times, const wxDateTime& transit, int pre,
                                         int post, int delayMs);

// The yellow phase's length in seconds, rounded to the nearest half second (a remainder of
// exactly 250 ms rounds down).
double RoundedYellowSeconds(long long durationMs);

}  // namespace signalwatch
