/*
 * Copies the settings that the dialog's grid edits out of the running record and back into it,
 * each way under the record's locks so that no other holder sees a half-stored set.
 */
#include "GridValues.h"

#include "FrameworkSettings.h"

namespace driftsense {

GridValues CurrentValues(Record& r)
{
    std::lock_guard<std::mutex> image(r.imageLock);
    GridValues v;
    v.logic = r.output.logic;
    v.mode = r.output.mode;
    v.delay = r.output.delay;
    v.duration = r.output.duration;
    v.sensitivity = r.sensitivity;
    v.persistence = r.persistence;
    return v;
}

void ApplyGridValues(const GridValues& v, Record& r)
{
    // Image lock before area lock, the order MyTrigger's settings methods use too; the reverse
    // order could deadlock with them.
    std::lock_guard<std::mutex> image(r.imageLock);
    std::lock_guard<std::mutex> area(r.areaLock);
    r.output.logic = v.logic;
    r.output.mode = v.mode;
    r.output.delay = v.delay;
    r.output.duration = v.duration;
    r.sensitivity = v.sensitivity;
    r.persistence = v.persistence;
    // Derived from the sensitivity, so both change together: 100 gives 2.0.
    r.threshold = trigger::ThresholdFromSensitivity(v.sensitivity);
    trigger::SaveDrawnArea(r);
}

}  // namespace driftsense
