#pragma once
// The traffic-light phases: when a red phase begins, whether it is accepted (the yellow
// before it lasted neither too long nor too short), how long it stays accepted, and what
// the lane is told. Pure logic on the phase fields; the caller holds the phase lock.
// Times are millisecond ticks; every elapsed time is a difference modulo 2^32.
#include <cstdint>

#include <wx/string.h>

namespace phasegate {

struct Phase {
    // Settings.
    wxString redBoard;
    int redPin = 0;            // -1: no red pin
    wxString yellowBoard;
    int yellowPin = 0;         // -1: no yellow pin
    int logic = 0;             // 1: a lamp is lit at pin value 0; otherwise at value 1
    int maxRed = 0;            // seconds; -1 no limit
    int maxYellow = 0;         // seconds; -1 no limit
    int minYellow = 0;         // tenths of a second; -1 no minimum
    int delay = 0;             // tenths of a second after the red onset
    // State.
    int lastRed = 0;
    int lastYellow = 0;
    std::uint32_t redOnset = 0;
    std::uint32_t yellowOnset = 0;
    int enabled = 0;           // 1 while the current red phase is accepted
};

// Back to idle: no phase accepted, both lamps taken as dark, both onsets now.
void RestartPhases(Phase& p, std::uint32_t now);

// One update of the red pin with value v; writes its diagnostic lines to the error stream.
void RedStep(Phase& p, int v, std::uint32_t now);

// One update of the yellow pin with value v.
void YellowStep(Phase& p, int v, std::uint32_t now);

// What the lane is told: 1 = read plates. Without a red pin the trigger is a motion
// trigger and reports the motion state; otherwise an accepted red phase opens once the
// delay has passed, gated by the motion state when a detection area is defined.
int PhaseTriggerState(const Phase& p, std::uint32_t now, int liveAreaDefined, int motionState);

}  // namespace phasegate
