#pragma once
// Clocks for reader tests: one that runs fast, one that holds each sleep until released.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Tick.h"

namespace camtest {

// Time moves by the slept amount and by Advance; a sleep takes only a fiftieth of its
// length in real time, so retry waits pass quickly without spinning.
// With advanceOnSleep false only Advance moves it, for gates measured against the clock.
class FastClock : public Clock {
public:
    explicit FastClock(bool advanceOnSleep = true) : advanceOnSleep_(advanceOnSleep) {}
    std::uint32_t Tick() override { return now_.load(); }
    void SleepMs(unsigned ms) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(ms * 20));
        if (advanceOnSleep_) now_ += ms;
    }
    void Advance(std::uint32_t ms) { now_ += ms; }

private:
    bool advanceOnSleep_;
    std::atomic<std::uint32_t> now_{1000};
};

// Every sleep blocks until the test releases it; the test sees how many have begun.
class GateClock : public Clock {
public:
    std::uint32_t Tick() override
    {
        std::lock_guard<std::mutex> l(m_);
        return now_;
    }
    void SleepMs(unsigned ms) override
    {
        std::unique_lock<std::mutex> l(m_);
        ++begun_;
        cv_.notify_all();
        cv_.wait(l, [&] { return permits_ > 0; });
        --permits_;
        now_ += ms;
    }
    // Waits until at least n sleeps have begun.
    bool WaitSleeps(int n)
    {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::seconds(20), [&] { return begun_ >= n; });
    }
    void Release(int n)
    {
        std::lock_guard<std::mutex> l(m_);
        permits_ += n;
        cv_.notify_all();
    }
    int begun()
    {
        std::lock_guard<std::mutex> l(m_);
        return begun_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::uint32_t now_ = 1000;
    int begun_ = 0;
    int permits_ = 0;
};

}  // namespace camtest
