/*
 * Copies text byte by byte, replacing control bytes with four visible characters.
 */
#include "ConsoleText.h"

#include <cstdio>

std::string ConsoleText(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // As a signed char, UTF-8 bytes from 0x80 up would be negative and get escaped too.
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            char esc[5];
            snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out;
}
