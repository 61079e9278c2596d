/*
 * Checks 32-bit tick differences across the counter's wrap, the real clock's advance, and a manual
 * clock that moves only by its sleeps and advances.
 */
#include <gtest/gtest.h>
#include <thread>

#include "platform/Tick.h"

TEST(Tick, DifferencesSurviveTheWrap)
{
    const std::uint32_t before = 0xFFFFFFF0u;
    const std::uint32_t after = 0x00000010u;
    // 16 ticks up to the wrap and 16 after it make 32.
    EXPECT_EQ(TickElapsed(before, after), 0x20u);
    EXPECT_EQ(TickDiff(before, after), 32);
    EXPECT_EQ(TickDiff(after, before), -32);
    EXPECT_GT(TickDiff(before, after), 25) << "a 25 ms pace across the wrap has elapsed";
}

TEST(Tick, MonotonicClockAdvances)
{
    const std::uint32_t a = TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_GE(TickDiff(a, TickCount()), 2);
}

TEST(Tick, ManualClockMovesOnlyWhenToldOrSlept)
{
    ManualClock c(0xFFFFFFFFu);
    EXPECT_EQ(c.Tick(), 0xFFFFFFFFu);
    c.SleepMs(25);
    // 0xFFFFFFFF plus 25 wraps to 24.
    EXPECT_EQ(c.Tick(), 24u);
    c.Advance(120000);
    EXPECT_EQ(c.Tick(), 120024u);
    EXPECT_EQ(c.sleeps(), 1u);
}
