#pragma once
// Setting the system clock. Only the designer program arms the real setter (at start-up);
// everywhere else, tests run as root included, setting is refused, and tests install a
// recording setter instead, so that no test moves the machine's clock.
#include <string>

// A calendar time in UTC, as a receiver reports it.
struct UtcTime {
    int year = 0;
    int month = 0;    // 1..12
    int day = 0;      // 1..31, within the month
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// True when every field lies in its range (31 June or month 13 do not).
bool UtcTimeIsValid(const UtcTime& t);
// "2024-06-15 12:35:19.500"
std::string FormatUtcTime(const UtcTime& t);

class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // True when the clock was set.
    virtual bool SetUtc(const UtcTime& t) = 0;
};

// Sets the system clock through the installed setter; false, with nothing set, for a time
// out of range or when no setter is armed.
bool SetSystemClockUtc(const UtcTime& t);

// The real setter (clock_settime(CLOCK_REALTIME), needs CAP_SYS_TIME): called once by
// the designer program at start-up.
void ArmSystemClockSetter();

// Installs a setter for as long as the scope lives (tests); the previous one comes back.
class ClockSetterScope {
public:
    explicit ClockSetterScope(ClockSetter& setter);
    ~ClockSetterScope();
    ClockSetterScope(const ClockSetterScope&) = delete;
    ClockSetterScope& operator=(const ClockSetterScope&) = delete;

private:
    ClockSetter* previous_;
};
