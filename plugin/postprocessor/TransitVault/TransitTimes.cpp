/*
 * Turns times into the fixed texts of the transit server and parses two such texts back. The
 * formatters take their numbers from Split, which yields zeros for an invalid time. The parsers
 * walk the text with a shared position through Digits and Char, then let Make check the ranges and
 * set the result. Both parsers reset t first, so a failed parse leaves it invalid.
 */
#include "TransitTimes.h"

#include <cstdio>

namespace {
struct Fields {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

Fields Split(const wxDateTime& t)
{
    Fields f;
    if (!t.IsValid()) return f;
    const wxDateTime::Tm tm = t.GetTm();
    f.day = tm.mday;
    f.month = static_cast<int>(tm.mon) + 1;
    f.year = tm.year;
    f.hour = tm.hour;
    f.minute = tm.min;
    f.second = tm.sec;
    f.ms = tm.msec;
    return f;
}

// Reads exactly n digits at text[pos]; false when they are not there.
bool Digits(const std::string& text, size_t& pos, size_t minDigits, size_t maxDigits, int& value)
{
    // Takes as many digits as it finds up to maxDigits and succeeds from minDigits on. pos moves
    // only on success, but value is overwritten either way. With limits 1 and 2, "123" gives 12
    // and leaves the 3, so the separator check that follows fails. The callers ask for at most
    // four digits, which keeps value far from overflow.
    size_t k = 0;
    value = 0;
    while (k < maxDigits && pos + k < text.size() && text[pos + k] >= '0' && text[pos + k] <= '9') {
        value = value * 10 + (text[pos + k] - '0');
        ++k;
    }
    if (k < minDigits) return false;
    pos += k;
    return true;
}

bool Char(const std::string& text, size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// The month is checked before it is used to look up the days of that month. So 29-02-2024 is
// accepted and 29-02-2023 refused. Negative hours, minutes and seconds need no check because
// Digits reads no sign.
bool Make(int day, int month, int year, int hour, int minute, int second, int ms, wxDateTime& t)
{
    t = wxDateTime();
    if (month < 1 || month > 12 || year < 1 || day < 1 ||
        day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year) || hour > 23 ||
        minute > 59 || second > 59 || ms > 999)
        return false;
    t.Set(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
          static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
          static_cast<wxDateTime::wxDateTime_t>(second), static_cast<wxDateTime::wxDateTime_t>(ms));
    return t.IsValid();
}
}

// Unlike the other formatters, this one returns an empty text for an invalid time instead of
// zeros.
std::string FormatMillisTime(const wxDateTime& t)
{
    if (!t.IsValid()) return std::string();
    const Fields f = Split(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d.%03d", f.day, f.month, f.year, f.hour,
                  f.minute, f.second, f.ms);
    return buf;
}

std::string FormatDayTime(const wxDateTime& t)
{
    const Fields f = Split(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", f.day, f.month, f.year, f.hour, f.minute,
                  f.second);
    return buf;
}

std::string FormatSnapTime(const wxDateTime& t)
{
    const Fields f = Split(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d%02d%02d%02d%04d", f.day, f.month, f.year, f.hour, f.minute,
                  f.second, f.ms);
    return buf;
}

std::string FormatFileDate(const wxDateTime& t)
{
    const Fields f = Split(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d_%02d_%04d", f.day, f.month, f.year);
    return buf;
}

// The name stops at whole seconds, so two times within the same second give the same name.
std::string PlainTransitFileName(const wxDateTime& t)
{
    const Fields f = Split(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "transit_%02d%02d%04d%02d%02d%02d.hex", f.day, f.month, f.year, f.hour,
                  f.minute, f.second);
    return buf;
}

// Day, month and the clock fields may have one digit, so "5-3-2026 8:07:06" equals "05-03-2026
// 08:07:06". Text after the seconds makes the parse fail.
bool ParseDayTime(const std::string& text, wxDateTime& t)
{
    size_t p = 0;
    int d, mo, y, h, mi, s;
    t = wxDateTime();
    if (!Digits(text, p, 1, 2, d) || !Char(text, p, '-') || !Digits(text, p, 1, 2, mo) || !Char(text, p, '-') ||
        !Digits(text, p, 4, 4, y) || !Char(text, p, ' ') || !Digits(text, p, 1, 2, h) || !Char(text, p, ':') ||
        !Digits(text, p, 1, 2, mi) || !Char(text, p, ':') || !Digits(text, p, 1, 2, s) || p != text.size())
        return false;
    return Make(d, mo, y, h, mi, s, 0, t);
}

bool ParseDatabaseTime(const std::string& text, wxDateTime& t)
{
    size_t p = 0;
    int y, mo, d, h, mi, s;
    t = wxDateTime();
    if (!Digits(text, p, 4, 4, y) || !Char(text, p, '-') || !Digits(text, p, 2, 2, mo) || !Char(text, p, '-') ||
        !Digits(text, p, 2, 2, d) || !Char(text, p, ' ') || !Digits(text, p, 2, 2, h) || !Char(text, p, ':') ||
        !Digits(text, p, 2, 2, mi) || !Char(text, p, ':') || !Digits(text, p, 2, 2, s))
        return false;
    int ms = 0;
    if (p < text.size() && text[p] == '.') {
        ++p;
        // The first three digits are milliseconds, however many the server printed.
        int scale = 100, digits = 0;
        // scale runs 100, 10, 1 and then 0. For ".0456" the sum is 0 + 40 + 5 = 45 ms; the fourth
        // digit is skipped, not rounded.
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            if (digits < 3) ms += (text[p] - '0') * scale;
            scale /= 10;
            ++digits;
            ++p;
        }
        if (digits == 0) return false;
    }
    // Anything after the seconds or the fraction, such as a zone offset, is refused.
    if (p != text.size()) return false;
    return Make(d, mo, y, h, mi, s, ms, t);
}
