#pragma once
// Finding the pins a plug-in watches in the host's pin state text: per board a BOARD block
// with its NAME and PIN blocks of ID and VALUE.
#include <functional>
#include <wx/string.h>
#include "DorvApi.h"

// The red and yellow lamp pins of a traffic light.
struct PinWatch {
    wxString redBoard;
    int redPin = -1;
    wxString yellowBoard;
    int yellowPin = -1;
};

// Calls red(value) for every entry of the red pin and yellow(value) for every entry of the
// yellow pin, board by board in the text's order, the red pin of a board before its yellow
// pin. Board names match exactly. Malformed boards and pin entries are skipped; a value
// that is no number reads 0; a pin id below 0 watches nothing.
DORV_API void ScanPinStates(const wxString& text, const PinWatch& watch, const std::function<void(int)>& red,
                            const std::function<void(int)>& yellow);

// The lamps a pin state text shows, as raw pin values (no signal logic applied): red and
// yellow the value of the last entry of their pin (0 when there is none), green 1 when both
// are 0.
struct PinLamps {
    int red = 0;
    int yellow = 0;
    int green = 1;
};

DORV_API PinLamps ReadPinLamps(const wxString& text, const PinWatch& watch);
