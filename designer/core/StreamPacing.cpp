/*
 * Computes stream picture sizes and decides when the next frame is due.
 */
#include "StreamPacing.h"

#include "platform/Tick.h"

void StreamSize(int W, int H, int frameDim, int& streamW, int& streamH)
{
    const int d = frameDim == 1 ? 2 : frameDim == 2 ? 4 : 1;
    // With d 2, a width of 646 gives 323 and then 322.
    streamW = W / d / 2 * 2;
    streamH = H / d / 2 * 2;
}

bool StreamFrameDue(std::uint32_t now, std::uint32_t& next, std::uint32_t period, bool dueAtEqual)
{
    const std::int32_t late = TickDiff(next, now);
    if (dueAtEqual ? late < 0 : late <= 0) return false;
    next += period;
    // Missed frames are dropped: next 1000, period 100, now 1250 gives 1250, not 1100.
    if (TickDiff(next, now) > 0) next = now;                           // earlier than now
    if (TickDiff(now + period, next) > 0) next = now + period;         // later than one period
    return true;
}
