#pragma once
// Windows-1252, the 8-bit text of the binary files that move between sites.
#include <string>

// Each byte to its Unicode character; the five unassigned bytes (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) to U+0081 ... and back, so any byte string survives a round trip unchanged.
std::wstring Cp1252ToWide(const std::string& bytes);
// Each character to one byte; a character outside Windows-1252 becomes '?' and clears
// *allMapped (when given).
std::string WideToCp1252(const std::wstring& text, bool* allMapped = nullptr);
// True when every character of text has a Windows-1252 byte.
bool IsCp1252(const std::wstring& text);
