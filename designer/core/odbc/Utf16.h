#pragma once
// UTF-8 <-> UTF-16 for the wide ODBC calls. SQLWCHAR is 16 bits on unixODBC while
// wchar_t is 32 bits here, so text always goes through these, never through a cast.
#include <cstddef>
#include <string>
#include <string_view>

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, std::size_t count);
inline std::string Utf16ToUtf8(const std::u16string& text)
{
    return Utf16ToUtf8(text.data(), text.size());
}
// Length of the longest prefix of text no longer than maxBytes that does not end
// inside a UTF-8 sequence.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);
