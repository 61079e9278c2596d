/*
 * Copies the grid's values between the dialog and the running record, which keeps the motion
 * values under the image lock and the pins, limits and delay under the phase lock. Storing also
 * derives the threshold and saves the drawn area.
 */
#include "GridValues.h"

#include "FrameworkSettings.h"

namespace phasegate {

namespace {
// A limit is either positive or -1 for disabled: 0 and -5 become -1, 30 stays 30.
int Limit(int v) { return v <= 0 ? -1 : v; }
}

GridValues CurrentValues(Record& r)
{
    GridValues v;
    {
        // Released before the phase lock is taken, so the two groups are separate snapshots.
        std::lock_guard<std::mutex> image(r.imageLock);
        v.sensitivity = r.sensitivity;
        v.persistence = r.persistence;
    }
    std::lock_guard<std::mutex> phase(r.phaseLock);
    const Phase& p = r.phase;
    v.redBoard = p.redBoard;
    v.redPin = p.redPin;
    v.yellowBoard = p.yellowBoard;
    v.yellowPin = p.yellowPin;
    v.logic = p.logic;
    v.maxRed = p.maxRed;
    v.maxYellow = p.maxYellow;
    v.minYellow = p.minYellow;
    v.delay = p.delay;
    return v;
}

void ApplyGridValues(const GridValues& v, Record& r)
{
    // The locks nest in the order image, area, phase; code that holds several must keep to it to
    // avoid a deadlock.
    std::lock_guard<std::mutex> image(r.imageLock);
    std::lock_guard<std::mutex> area(r.areaLock);
    r.sensitivity = v.sensitivity;
    r.persistence = v.persistence;
    r.threshold = trigger::ThresholdFromSensitivity(v.sensitivity);
    trigger::SaveDrawnArea(r);
    std::lock_guard<std::mutex> phase(r.phaseLock);
    Phase& p = r.phase;
    p.redBoard = v.redBoard;
    p.redPin = v.redPin;
    p.yellowBoard = v.yellowBoard;
    p.yellowPin = v.yellowPin;
    p.logic = v.logic;
    p.maxRed = Limit(v.maxRed);
    p.maxYellow = Limit(v.maxYellow);
    p.minYellow = Limit(v.minYellow);
    // Not passed through Limit, since a delay of 0 is a value of its own.
    p.delay = v.delay;
}

}  // namespace phasegate
