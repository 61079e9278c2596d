#include "Cp1252.h"

namespace {
// 0x80..0x9F. The five bytes Windows-1252 leaves unassigned stand for the control
// characters of the same number, as Windows maps them, so every byte comes back as it was.
const wchar_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ByteOf(wchar_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}
}

std::wstring Cp1252ToWide(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        if (b >= 0x80 && b <= 0x9F) {
            out += kHigh[b - 0x80];
        } else {
            out += static_cast<wchar_t>(b);
        }
    }
    return out;
}

std::string WideToCp1252(const std::wstring& text, bool* allMapped)
{
    std::string out;
    out.reserve(text.size());
    bool ok = true;
    for (wchar_t c : text) {
        const int b = ByteOf(c);
        if (b < 0) { ok = false; out += '?'; }
        else out += static_cast<char>(b);
    }
    if (allMapped) *allMapped = ok;
    return out;
}

bool IsCp1252(const std::wstring& text)
{
    for (wchar_t c : text)
        if (ByteOf(c) < 0) return false;
    return true;
}
