#pragma once
// A test clock whose first reading takes a moment, as any reading may on a loaded machine.
// Wrapped round the clock a test moves by hand, it shows whether a time limit's start is
// read before anything the test waits on can happen: read after, the limit would start
// from a time the test has already moved on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

template <class BaseClock>
class SlowFirstReading : public BaseClock {
public:
    using BaseClock::BaseClock;
    std::uint32_t Tick() override
    {
        if (!read_.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return BaseClock::Tick();
    }

private:
    std::atomic<bool> read_{false};
};
