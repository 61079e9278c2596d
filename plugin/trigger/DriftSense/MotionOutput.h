#pragma once
// The motion trigger's output: motion debounced by a counter of processed crops, and the
// signal it times, either as a pulse of fixed length (transition) or following the motion
// (level), each after a delay. Pure logic; the caller holds the image lock.
#include <cstdint>

namespace driftsense {

struct OutputSettings {
    int persistence = 0;   // crops for motion to count, and to decay
    int delay = 0;         // tenths of a second before the output opens
    int logic = 0;         // 0 direct: the start of motion is the edge; 1 negated: its end
    int mode = 0;          // 1 transition (a pulse); 0 level (follows the signal)
    int duration = 0;      // pulse length in seconds, transition only
};

struct OutputState {
    int counter = 0;                 // 0 .. persistence
    int motionState = 0;             // debounced motion, 0/1
    int signal = 0;                  // the logical trigger signal, 0/1
    std::uint32_t signalStart = 0;   // tick at which the signal last came on
    int output = 0;                  // what the lane is told
};

// One processed crop: above is true when its motion value exceeded the threshold.
void AdvanceOutput(const OutputSettings& settings, bool above, std::uint32_t now, OutputState& state);

}  // namespace driftsense
