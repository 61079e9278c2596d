#pragma once
// Finds the red and yellow lamp pins in the host's pin state text: per board a BOARD block
// with its NAME and PIN blocks of ID and VALUE.
#include <functional>

#include <wx/string.h>

namespace phasegate {

// The pins to watch, copied from the record before a scan.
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
void ScanPinStates(const wxString& text, const PinWatch& watch, const std::function<void(int)>& red,
                   const std::function<void(int)>& yellow);

}  // namespace phasegate
