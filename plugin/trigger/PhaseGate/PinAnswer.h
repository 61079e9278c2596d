#pragma once
// The host's answer to the settings dialog's pin-state request, as lamps for the view.
#include <wx/string.h>

#include "MyTrigger.h"
#include "PinStateScan.h"

namespace phasegate {

// The raw values of the record's red and yellow pins in the answer (no signal logic), and
// green when both are 0. False, and lamps untouched, when the trigger has no red pin.
bool LampsFromAnswer(const wxString& answer, Record& record, PinLamps& lamps);

}  // namespace phasegate
