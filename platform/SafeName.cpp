/*
 * Handles unwanted characters in two ways: IsSafeName refuses the whole name, SafeName replaces
 * them byte by byte.
 */
#include "SafeName.h"

bool IsSafeName(const std::wstring& name)
{
    if (name.empty()) return false;
    if (name.find(L"..") != std::wstring::npos) return false;
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c == L'<' || c == L'>') return false;
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) return false;
    }
    return true;
}

std::string SafeName(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Different texts can share a result: "a b" and "a.b" both give "a_b", and a two-byte UTF-8
    // letter becomes "__".
    for (unsigned char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-';
        out += keep ? static_cast<char>(c) : '_';
    }
    if (out.empty()) out = "_";
    return out;
}
