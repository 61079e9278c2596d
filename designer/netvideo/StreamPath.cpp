/*
 * Percent-encodes a stream name byte by byte, so that a slash in it cannot split the path: "A/B"
 * gives "/A%2FB".
 */
#include "StreamPath.h"

std::string StreamPath(const wxString& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    const wxScopedCharBuffer utf8 = name.utf8_str();
    std::string out = "/";
    for (const char* p = utf8.data(); *p; ++p) {
        // Unsigned, because a negative char would make c >> 4 a negative index; the byte 0xC3
        // gives "%C3".
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
