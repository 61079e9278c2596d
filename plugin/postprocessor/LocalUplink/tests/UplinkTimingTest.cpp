#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "UplinkTestSupport.h"

namespace {

using localuplink::DBThread;
using synctest::ProgramFolder;
using uplinktest::Config;

// Waits (real time, only as a guard against a hang) until done() holds.
template <class F>
bool WaitFor(F done)
{
    for (int i = 0; i < 60000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The worker's timing on a manual clock, which moves only by the worker's own pauses: the
// first cycle comes one full period after the start (2500 ms start pause, then 250 ms
// steps), also across the tick counter's wrap; the next one a period later.
TEST(UplinkTiming, FirstCycleOnePeriodAfterStartAlsoAcrossTheWrap)
{
    for (std::uint32_t start : {0u, 0xFFFFFFFFu - 30000u}) {
        ProgramFolder dir;
        ManualClock clock(start);
        DBThread w(Config(dir.path(), "::1"), clock);
        std::mutex m;
        std::vector<std::uint32_t> at;
        w.SetStepHook([&](const std::string& step, int) {
            if (step != "cycle") return;
            std::lock_guard<std::mutex> lock(m);
            at.push_back(clock.Tick() - start);
        });
        w.Run();
        ASSERT_TRUE(WaitFor([&] { return w.Cycles() >= 2; }));
        w.Stop();
        std::lock_guard<std::mutex> lock(m);
        ASSERT_GE(at.size(), 2u);
        EXPECT_EQ(at[0], 60250u) << start;   // the first step past 60000 ms
        EXPECT_GE(at[1] - at[0], 60000u) << start;
        EXPECT_LE(at[1] - at[0], 60250u + 5000u) << start;
    }
}

// An address of 0 or 1 characters: no cycle at all, not even the retention.
TEST(UplinkTiming, NoCycleWithoutAnAddress)
{
    for (const char* server : {"", "x"}) {
        ProgramFolder dir;
        ManualClock clock(1000);
        DBThread w(Config(dir.path(), server), clock);
        w.Run();
        ASSERT_TRUE(WaitFor([&] { return clock.Tick() > 1000u + 5 * 60000u; }));
        w.Stop();
        EXPECT_EQ(w.Cycles(), 0u) << server;
    }
}

// Stop waits for the worker and comes back promptly between cycles.
TEST(UplinkTiming, StopEndsTheWorker)
{
    ProgramFolder dir;
    ManualClock clock;
    DBThread w(Config(dir.path(), ""), clock);
    w.Run();
    ASSERT_TRUE(WaitFor([&] { return clock.sleeps() > 10; }));
    w.Stop();
    const unsigned sleeps = clock.sleeps();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.sleeps(), sleeps);
}

} // namespace
