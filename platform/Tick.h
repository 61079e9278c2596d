#pragma once
// Millisecond ticks of the monotonic clock as uint32 (wraps after 49.7 days), and the
// clock that pacing and periodic code take so that tests need not sleep.
#include <atomic>
#include <cstdint>

std::uint32_t TickCount();

// Elapsed ms from 'from' to 'to', modulo 2^32.
inline std::uint32_t TickElapsed(std::uint32_t from, std::uint32_t to) { return to - from; }
// Signed distance from a to b modulo 2^32: positive when b is after a (within 24.8 days).
inline std::int32_t TickDiff(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(b - a);
}

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t Tick() = 0;
    virtual void SleepMs(unsigned ms) = 0;
    // The real clock: TickCount() and a real sleep.
    static Clock& System();
};

// A clock that moves only when told to. SleepMs advances it by the slept time, so a
// thread that paces itself runs at full speed in tests.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t Tick() override { return now_.load(); }
    void SleepMs(unsigned ms) override;
    void Advance(std::uint32_t ms) { now_ += ms; }
    void Set(std::uint32_t t) { now_ = t; }
    // Sleeps yield briefly so that other threads make progress.
    unsigned sleeps() const { return sleeps_.load(); }
private:
    std::atomic<std::uint32_t> now_;
    std::atomic<unsigned> sleeps_{0};
};
