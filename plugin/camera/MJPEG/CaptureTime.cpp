/*
 * Works out the time to stamp a frame with. The EXIF date text is parsed strictly and joined with
 * the sub-second digits; when the date is absent or impossible, the arrival time is used instead.
 */
#include "CaptureTime.h"

#include <cstdio>

int SubSecondMilliseconds(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // A negative fraction counts as 0 ms.
        if (text[i] == '-') return 0;
        ++i;
    }
    int ms = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3; ++i, ++digits)
        ms = ms * 10 + (text[i] - '0');
    // Pads to three digits: "5" gives 5, then 50, then 500. Digits past the third were never read,
    // so "250999" stays 250.
    for (; digits < 3; ++digits) ms *= 10;
    return ms;
}

namespace {
bool ParseExifDate(const std::string& text, int ms, wxDateTime& out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
    if (n < 6 || y < 1 || mo < 1 || mo > 12 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    const auto month = static_cast<wxDateTime::Month>(mo - 1);
    // Checked after month and year, since the length of the month depends on both.
    if (d < 1 || d > wxDateTime::GetNumberOfDays(month, y)) return false;
    out = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), month, y, static_cast<wxDateTime::wxDateTime_t>(h),
                     static_cast<wxDateTime::wxDateTime_t>(mi), static_cast<wxDateTime::wxDateTime_t>(s),
                     static_cast<wxDateTime::wxDateTime_t>(ms));
    return out.IsValid();
}
}

wxDateTime CaptureTime(const ExifRecord& record, const wxDateTime& arrival)
{
    const int ms = record.subSecTime ? SubSecondMilliseconds(*record.subSecTime) : 0;
    wxDateTime t;
    if (record.dateTime && ParseExifDate(*record.dateTime, ms, t)) return t;
    return arrival;
}
