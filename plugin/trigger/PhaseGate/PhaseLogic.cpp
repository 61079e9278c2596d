/*
 * Turns pin values and ticks into an accepted or refused red phase. YellowStep records when yellow
 * lit up, RedStep judges that time at the red onset and sets enabled, and PhaseTriggerState reads
 * enabled together with the delay and the motion state. The result depends on the order of the two
 * steps within one update, since RedStep uses whatever yellow onset is stored by then.
 */
#include "PhaseLogic.h"

#include <cstdio>

namespace phasegate {

namespace {

void Say(const char* line) { std::fputs(line, stderr); }

// elapsed > limit ms, for a limit given in units of unit ms; a negative limit never passes.
bool Exceeds(std::uint32_t elapsed, int limit, std::int64_t unit)
{
    // The comparison is strict: a limit of 60 s is kept at 60000 ms and passed at 60001. The
    // 64-bit product cannot overflow for large limits.
    return limit >= 0 && static_cast<std::int64_t>(elapsed) > static_cast<std::int64_t>(limit) * unit;
}

// The yellow checks of a red onset; true when the yellow time is acceptable.
bool YellowAccepted(const Phase& p, std::uint32_t now, bool sayChecks)
{
    // Measured from the moment yellow lit up to the red onset, whether or not yellow went dark in
    // between.
    const std::uint32_t yellowTime = now - p.yellowOnset;
    std::fprintf(stderr, "YELLOWTIME:%d MIN:%d MAX:%d\n", static_cast<int>(yellowTime), p.minYellow, p.maxYellow);
    // Without a yellow pin there is no yellow phase to judge.
    if (p.yellowPin < 0) return true;
    bool ok = true;
    if (p.maxYellow > 0) {
        if (sayChecks) Say("CHECK MAX YELLOW\n");
        if (Exceeds(yellowTime, p.maxYellow, 1000)) ok = false;
    }
    if (p.minYellow > 0) {
        if (sayChecks) Say("CHECK MIN YELLOW\n");
        // A minimum of 20 means 2000 ms: 1500 is refused, exactly 2000 accepted.
        if (static_cast<std::int64_t>(yellowTime) < static_cast<std::int64_t>(p.minYellow) * 100) ok = false;
    }
    return ok;
}

}  // namespace

void RestartPhases(Phase& p, std::uint32_t now)
{
    p.enabled = 0;
    p.lastRed = 0;
    p.lastYellow = 0;
    p.redOnset = now;
    p.yellowOnset = now;
}

void RedStep(Phase& p, int v, std::uint32_t now)
{
    const std::uint32_t redTime = now - p.redOnset;
    if (p.logic != 1) {
        if (v != 1) {
            // An onset needs the step from 0 to 1. After a value of 2, a following 1 is no onset.
            p.enabled = 0;
        } else if (p.lastRed == 0) {
            Say("Rilevata attivazione rosso\n");
            if (YellowAccepted(p, now, true)) {
                Say("Abilito trigger\n");
                p.enabled = 1;
            } else {
                Say("Rilevata attivazione rosso, giallo non conforme\n");
                p.enabled = 0;
            }
            // Moved for a refused phase too. That phase stays shut, as nothing sets enabled again
            // before the next onset.
            p.redOnset = now;
        } else if (Exceeds(redTime, p.maxRed, 1000)) {
            // Said once per phase, because enabled is already 0 at the next update.
            if (p.enabled == 1) Say("Disattivazione trigger, tempo troppo lungo\n");
            p.enabled = 0;
        }
    } else {
        if (v != 0) {
            // RestartPhases leaves lastRed at 0, which means lit in this logic. A lamp lit at the
            // start therefore gives no onset until it has been dark once.
            p.enabled = 0;
        } else if (p.lastRed > 0) {
            Say("Rilevata attivazione rosso NEGATA\n");
            if (YellowAccepted(p, now, false)) {
                Say("Rilevata attivazione rosso\n");
                p.enabled = 1;
            } else {
                Say("Rilevata attivazione rosso, giallo non conforme\n");
                p.enabled = 0;
            }
            // Unlike in the direct logic, a maxRed of 0 sets no limit here.
            p.redOnset = now;
        } else if (p.maxRed > 0 && Exceeds(redTime, p.maxRed, 1000)) {
            if (p.enabled == 1) Say("Disattivazione trigger, tempo rosso troppo lungo\n");
            p.enabled = 0;
        }
    }
    // Stored last, because the onset tests above need the previous value.
    p.lastRed = v;
}

void YellowStep(Phase& p, int v, std::uint32_t now)
{
    if (p.logic != 1) {
        // Further updates with the lamp still lit keep the first onset, so the yellow time goes on
        // growing.
        if (v == 1 && p.lastYellow == 0) p.yellowOnset = now;
    } else {
        if (v == 0 && p.lastYellow > 0) p.yellowOnset = now;
    }
    p.lastYellow = v;
}

int PhaseTriggerState(const Phase& p, std::uint32_t now, int liveAreaDefined, int motionState)
{
    if (p.redPin < 0) {
        Say("Trigger status: rosso non definito\n");
        return motionState;
    }
    // A delay of 15 opens at 1501 ms, and a delay of 0 one millisecond after the onset. A negative
    // delay never opens.
    if (p.enabled == 1 && Exceeds(now - p.redOnset, p.delay, 100)) return liveAreaDefined != 0 ? motionState : 1;
    return 0;
}

}  // namespace phasegate
