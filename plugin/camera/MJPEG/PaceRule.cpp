/*
 * Scales the pause after a frame by the measured rate over the allowed one.
 */
#include "PaceRule.h"

#include "platform/Tick.h"

unsigned PaceRule::OnFrame(std::uint32_t now, int maxFps)
{
    ++frames_;
    if (TickElapsed(lastAdjust_, now) > kAdjustEveryMs) {
        double next = 0;
        // Pause 100, 50 frames, maxFps 25: 100 * 10 / 25 = 40 ms.
        if (maxFps > 0) next = static_cast<double>(pause_) * (frames_ / 5.0) / maxFps;
        pause_ = next < kFloorMs ? kFloorMs : static_cast<unsigned>(next);
        frames_ = 0;
        lastAdjust_ = now;
    }
    return pause_;
}
