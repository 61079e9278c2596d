/*
 * Writes a capture time into the first bytes of a frame and reads it back. Both functions must
 * agree on the byte offsets, on the high byte coming first and on the checksum over bytes 0 to 10.
 * The reader answers nullopt as soon as one check fails.
 */
#include "FrameStamp.h"

// dst must have room for kFrameStampSize bytes and frameTime must be valid; neither is checked
// here.
void WriteFrameStamp(unsigned char* dst, const wxDateTime& frameTime)
{
    const wxDateTime::Tm tm = frameTime.GetTm(wxDateTime::Local);
    const int year = tm.year;
    const int ms = tm.msec;
    dst[0] = 0xAA;
    dst[1] = 0xBB;
    dst[2] = static_cast<unsigned char>(tm.mday);
    dst[3] = static_cast<unsigned char>(tm.mon);   // wxDateTime months count from January = 0
    // 2024 is stored as 7 and 232, since 7 * 256 + 232 = 2024.
    dst[4] = static_cast<unsigned char>(year / 256);
    dst[5] = static_cast<unsigned char>(year % 256);
    dst[6] = static_cast<unsigned char>(tm.hour);
    dst[7] = static_cast<unsigned char>(tm.min);
    dst[8] = static_cast<unsigned char>(tm.sec);
    dst[9] = static_cast<unsigned char>(ms / 256);
    dst[10] = static_cast<unsigned char>(ms % 256);
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i) sum += dst[i];
    dst[11] = static_cast<unsigned char>(sum & 0xFF);
}

std::optional<wxDateTime> ReadFrameStamp(const unsigned char* p, std::size_t frameBytes)
{
    // Must come first: the checks below read up to p[11].
    if (p == nullptr || frameBytes < static_cast<std::size_t>(kFrameStampSize)) return std::nullopt;
    if (p[0] != 0xAA || p[1] != 0xBB) return std::nullopt;
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i) sum += p[i];
    // A zero check byte is what an unstamped black frame would show; it never counts.
    if (p[11] == 0 || p[11] != (sum & 0xFF)) return std::nullopt;
    const int day = p[2], month = p[3], year = p[4] * 256 + p[5];
    const int hour = p[6], minute = p[7], second = p[8], ms = p[9] * 256 + p[10];
    // The month has to be in range before the cast, and the day check needs a real month and year.
    if (month > 11 || year == 0 || hour > 23 || minute > 59 || second > 59 || ms > 999) return std::nullopt;
    const auto mon = static_cast<wxDateTime::Month>(month);
    // The month's length depends on the year: 29 February passes for 2024 and fails for 2023.
    if (day < 1 || day > wxDateTime::GetNumberOfDays(mon, year)) return std::nullopt;
    wxDateTime t(static_cast<wxDateTime::wxDateTime_t>(day), mon, year, static_cast<wxDateTime::wxDateTime_t>(hour),
                 static_cast<wxDateTime::wxDateTime_t>(minute), static_cast<wxDateTime::wxDateTime_t>(second),
                 static_cast<wxDateTime::wxDateTime_t>(ms));
    if (!t.IsValid()) return std::nullopt;
    return t;
}
