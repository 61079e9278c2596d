/*
 * Validates and formats UTC times and passes valid ones to the installed setter. The shared
 * pointer starts null, so setting is refused until the real setter is armed or a scope installs
 * one. setterMutex guards the pointer and stays held while SetUtc runs, so a setter must not call
 * back into these functions.
 */
#include "SystemClock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

class RealClockSetter : public ClockSetter {
public:
    bool SetUtc(const UtcTime& t) override
    {
        std::tm tm{};
        // tm counts years from 1900 and months from 0: June 2024 becomes 124 and 5.
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        const time_t secs = timegm(&tm);
        // -1 would also be the last second of 1969, but SetSystemClockUtc has already refused
        // years before 1970.
        if (secs == static_cast<time_t>(-1)) return false;
        timespec ts{};
        ts.tv_sec = secs;
        ts.tv_nsec = static_cast<long>(t.millisecond) * 1000000L;
        return clock_settime(CLOCK_REALTIME, &ts) == 0;
    }
};

std::mutex setterMutex;
ClockSetter* installed = nullptr;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

} // namespace

bool UtcTimeIsValid(const UtcTime& t)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1970 || t.year > 9999 || t.month < 1 || t.month > 12) return false;
    // February 2024 gives 28 + 1 = 29, while 2100 stays at 28. The month check above keeps the
    // index within the table.
    const int inMonth = days[t.month - 1] + (t.month == 2 && IsLeap(t.year) ? 1 : 0);
    return t.day >= 1 && t.day <= inMonth && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60 && t.millisecond >= 0 && t.millisecond < 1000;
}

std::string FormatUtcTime(const UtcTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

bool SetSystemClockUtc(const UtcTime& t)
{
    if (!UtcTimeIsValid(t)) return false;
    std::lock_guard<std::mutex> lock(setterMutex);
    return installed && installed->SetUtc(t);
}

void ArmSystemClockSetter()
{
    static RealClockSetter real;
    std::lock_guard<std::mutex> lock(setterMutex);
    installed = &real;
}

ClockSetterScope::ClockSetterScope(ClockSetter& setter)
{
    std::lock_guard<std::mutex> lock(setterMutex);
    previous_ = installed;
    installed = &setter;
}

// Nested scopes must end in reverse order, or an outdated pointer comes back.
ClockSetterScope::~ClockSetterScope()
{
    std::lock_guard<std::mutex> lock(setterMutex);
    installed = previous_;
}
