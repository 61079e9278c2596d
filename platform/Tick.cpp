/*
 * Supplies millisecond ticks and two kinds of clock: a shared one that really sleeps and a manual
 * one whose sleep only moves its counter.
 */
#include "Tick.h"

#include <chrono>
#include <thread>
#include <time.h>

std::uint32_t TickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: 4294967301 ms becomes 5, which modular subtraction in TickElapsed
    // still handles.
    return static_cast<std::uint32_t>(ms);
}

namespace {
class SystemClock : public Clock {
public:
    std::uint32_t Tick() override { return TickCount(); }
    void SleepMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};
}

Clock& Clock::System()
{
    static SystemClock clock;
    return clock;
}

void ManualClock::SleepMs(unsigned ms)
{
    now_ += ms;
    ++sleeps_;
    std::this_thread::yield();
}
