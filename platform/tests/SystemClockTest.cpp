// Setting the system clock: refused unless a setter is armed; out-of-range times never
// reach a setter. No case here moves the machine's clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/SystemClock.h"

namespace {
// Notes each time it is given as text and reports success, without touching the machine's clock.
class Recording : public ClockSetter {
public:
    bool SetUtc(const UtcTime& t) override
    {
        set.push_back(FormatUtcTime(t));
        return true;
    }
    std::vector<std::string> set;
};
UtcTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    UtcTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.millisecond = ms;
    return t;
}
} // namespace

TEST(SystemClock, RangesOfTheFields)
{
    // 2024 is a leap year; 2100 is not, being divisible by 100 but not by 400, while 2000 is
    // divisible by both. Hour 24, minute 60 and second 60 lie just past their ranges, so a leap
    // second is refused too.
    struct Case {
        UtcTime t;
        bool valid;
    } cases[] = {
        {Make(2024, 6, 15, 12, 35, 19, 500), true},  {Make(2024, 6, 31), false}, {Make(2024, 13, 1), false},
        {Make(2024, 0, 1), false},                   {Make(2024, 2, 29), true},  {Make(2023, 2, 29), false},
        {Make(2100, 2, 29), false},                  {Make(2000, 2, 29), true},  {Make(2024, 1, 0), false},
        {Make(2024, 1, 1, 24), false},               {Make(2024, 1, 1, 0, 60), false},
        {Make(2024, 1, 1, 0, 0, 60), false},         {Make(2094, 3, 23, 23, 59, 59, 999), true},
    };
    for (const Case& c : cases) EXPECT_EQ(UtcTimeIsValid(c.t), c.valid) << FormatUtcTime(c.t);
}

TEST(SystemClock, OnlyAnInstalledSetterIsCalledAndOnlyWithValidTimes)
{
    EXPECT_FALSE(SetSystemClockUtc(Make(2024, 6, 15, 12, 35, 19, 500)));   // nothing armed here
    Recording rec;
    {
        // Arms rec until the end of the block. rec is declared outside so that it outlives the
        // scope and can be examined afterwards.
        ClockSetterScope scope(rec);
        EXPECT_TRUE(SetSystemClockUtc(Make(2024, 6, 15, 12, 35, 19, 500)));
        EXPECT_FALSE(SetSystemClockUtc(Make(2024, 13, 15)));
        EXPECT_FALSE(SetSystemClockUtc(Make(2024, 6, 31)));
    }
    // One entry for three calls: the two impossible dates were refused before the setter was
    // reached.
    EXPECT_EQ(rec.set, std::vector<std::string>{"2024-06-15 12:35:19.500"});
    EXPECT_FALSE(SetSystemClockUtc(Make(2024, 6, 15)));
}
