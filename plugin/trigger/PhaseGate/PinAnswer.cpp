/*
 * Copies the watched boards and pins out of the record under the phase lock, then reads the lamps
 * from the answer with the lock released.
 */
#include "PinAnswer.h"

namespace phasegate {

bool LampsFromAnswer(const wxString& answer, Record& r, PinLamps& lamps)
{
    PinWatch watch;
    {
        std::lock_guard<std::mutex> phase(r.phaseLock);
        watch.redBoard = r.phase.redBoard;
        watch.redPin = r.phase.redPin;
        watch.yellowBoard = r.phase.yellowBoard;
        watch.yellowPin = r.phase.yellowPin;
    }
    if (watch.redPin < 0) return false;
    lamps = ReadPinLamps(answer, watch);
    return true;
}

}  // namespace phasegate
