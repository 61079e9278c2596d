#include "MotionOutput.h"

#include <climits>

namespace driftsense {

void AdvanceOutput(const OutputSettings& s, bool above, std::uint32_t now, OutputState& st)
{
    bool active;
    if (above) {
        if (st.counter < INT_MAX) ++st.counter;
        active = st.counter >= s.persistence;
        if (active) st.counter = s.persistence;
    } else {
        if (st.counter > 0) --st.counter;
        active = st.counter > 0;
    }

    // An edge of the motion state switches the signal on, unless it is on already.
    if (active) {
        if (st.motionState == 0) {
            st.motionState = 1;
            if (s.logic == 0 && st.signal == 0) {
                st.signalStart = now;
                st.signal = 1;
            }
        }
        if (s.mode == 0) st.signal = s.logic == 0 ? 1 : 0;
    } else {
        if (st.motionState == 1) {
            st.motionState = 0;
            if (s.logic == 1 && st.signal == 0) {
                st.signalStart = now;
                st.signal = 1;
            }
        }
        if (s.mode == 0) st.signal = s.logic == 1 ? 1 : 0;
    }

    // Modulo 2^32, so the tick counter's wrap is harmless; limits in 64 bits.
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - st.signalStart);
    const std::int64_t delay = static_cast<std::int64_t>(s.delay) * 100;
    if (st.signal == 0) {
        st.output = 0;
    } else if (s.mode == 1) {
        const std::int64_t end = static_cast<std::int64_t>(s.duration) * 1000 + delay;
        if (delay < elapsed && elapsed < end) {
            st.output = 1;
        } else {
            st.output = 0;
            if (elapsed >= end) st.signal = 0;   // the pulse is over; the next edge starts another
        }
    } else {
        st.output = elapsed > delay ? 1 : 0;
    }
}

}  // namespace driftsense
