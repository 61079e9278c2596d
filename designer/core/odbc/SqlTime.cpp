/*
 * Converts between wx local times and SQL: outward part by part into a timestamp to bind, inward
 * by checking a driver's text at fixed positions. The parser tests the layout, then the fraction,
 * then the ranges, and sets the caller's time only when all three have passed.
 */
#include "SqlTime.h"

#include <cctype>

SqlTimestamp ToSqlTimestamp(const wxDateTime& t, bool keepMilliseconds)
{
    SqlTimestamp ts;
    // wx asserts when asked for the parts of an invalid date, so such a time gives a default
    // SqlTimestamp.
    if (!t.IsValid()) return ts;
    const wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
    ts.year = tm.year;
    // wx counts months from 0, SQL from 1.
    ts.month = static_cast<int>(tm.mon) + 1;
    ts.day = tm.mday;
    ts.hour = tm.hour;
    ts.minute = tm.min;
    ts.second = tm.sec;
    ts.millisecond = keepMilliseconds ? tm.msec : 0;
    return ts;
}

namespace {

// Exactly n digits at text[pos].
bool Digits(const std::string& text, size_t pos, int n, int& value)
{
    if (pos + static_cast<size_t>(n) > text.size()) return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
        const char c = text[pos + static_cast<size_t>(i)];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

bool ParseSqlDateTime(const std::string& text, wxDateTime& t)
{
    int year, month, day, hour, minute, second;
    // The length test stands before the direct accesses, so positions up to 18 exist.
    if (!Digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != ' ' || !Digits(text, 11, 2, hour) ||
        text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
        return false;
    }
    size_t pos = 19;
    int millisecond = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int scale = 100, digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // ".5" adds 5 * 100 = 500; ".123456" adds 100 + 20 + 3, then scale is 0 and further
            // digits are cut, not rounded.
            millisecond += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
            ++digits;
        }
        // A point without digits is refused.
        if (digits == 0) return false;
    }
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos != text.size()) return false;
    // The month is tested first because GetNumberOfDays needs a valid one; 29 February passes only
    // in leap years.
    if (month < 1 || month > 12 || day < 1 || day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year) ||
        hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    t = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
                   static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                   static_cast<wxDateTime::wxDateTime_t>(second), static_cast<wxDateTime::wxDateTime_t>(millisecond));
    return t.IsValid();
}
