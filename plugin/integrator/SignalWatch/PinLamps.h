#pragma once
// The traffic-light lamps of the settings dialog's preview, from the host's pin states.
#include <wx/string.h>

namespace signalwatch {

struct Lamps {
    int red = 0, yellow = 0, green = 1;
};

// Red and yellow are the values of the configured pins on the configured boards (the last
// matching pin wins; a board block without a name or a pin block without an id and a value
// is skipped); green is lit when neither is.
Lamps LampsFromPinText(const wxString& pinStates, const wxString& redBoard, int redPin,
                       const wxString& yellowBoard, int yellowPin);

}  // namespace signalwatch
