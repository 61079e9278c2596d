#pragma once
// The keys every trigger plug-in shares in its settings text (sensitivity, persistence and
// the detection area), the reset command and the threshold that the sensitivity gives.
#include <vector>

#include <wx/string.h>

#include "TriggerRecord.h"

namespace trigger {

// Root tag of a trigger's settings text.
extern const char kSettingsRoot[];

// True when the text holds the reset command anywhere: defaults instead of keys.
bool IsResetCommand(const wxString& text);

// (100 - sensitivity) * 20 / 100 + 2 in floating point; not limited to 0..100.
float ThresholdFromSensitivity(int sensitivity);

// What a settings text says of the shared keys, read before anything is applied.
struct FrameworkKeys {
    int sensitivity = 0;
    int persistence = 0;
    int areaDefined = 0;
    int direction = 0;                // read only when the area is defined
    std::vector<AreaPoint> points;    // the four points when the area is defined, else empty
};

FrameworkKeys ReadFrameworkKeys(const wxString& text);

// Stores the keys and the threshold they give. An area flag of 0 empties the live area and
// zeroes the live direction; the saved area is kept. The caller holds the image and area locks.
void ApplyFrameworkKeys(const FrameworkKeys& keys, TriggerRecord& record);

// Appends MOTSENS, MOTPERS, ROIDEF (saved flag), ROIDIR (live direction) and the four WIRE
// pairs: the i-th saved point when both areas have at least i points, else zeros.
// The caller holds the area lock.
void WriteFrameworkKeys(const TriggerRecord& record, wxString& text);

// The shared part of a reset: sensitivity 25, threshold 7.0 (not what the formula gives),
// motion state 0, view crop and area images dropped; the area and the persistence stay.
// The caller holds the image lock.
void ResetFramework(TriggerRecord& record);

// The settings dialog's save: the drawn (live) area becomes the saved one.
// The caller holds the area lock.
void SaveDrawnArea(TriggerRecord& record);

// The settings dialog's cancel: the live area goes back to the saved one.
// The caller holds the area lock.
void RestoreSavedArea(TriggerRecord& record);

}  // namespace trigger
