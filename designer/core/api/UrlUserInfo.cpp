#include "UrlUserInfo.h"

std::string StripUserInfo(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t sep = text.find("://", pos);
        if (sep == std::string::npos) break;
        const size_t authority = sep + 3;
        out.append(text, pos, authority - pos);
        // The authority ends at the path, a blank, a quote or the end of the line; the
        // user information ends at its last '@' (a password may itself hold '@').
        size_t end = authority;
        while (end < text.size()) {
            const char c = text[end];
            if (c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"' || c == '?' || c == '#') break;
            ++end;
        }
        const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
        pos = (at != std::string::npos && at >= authority && at < end) ? at + 1 : authority;
    }
    out.append(text, pos, std::string::npos);
    return out;
}
