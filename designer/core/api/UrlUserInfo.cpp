#include "UrlUserInfo.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One blank-free word of a line without its credentials. A password may hold any of
// "/?#\"'@", so the user information is taken to end at the word's last '@': a path that
// itself holds '@' is cut as well, which costs a log line some of its address but can
// never print a password.
std::string StripWord(const std::string& word)
{
    const size_t sep = word.find("://");
    const size_t at = word.rfind('@');
    if (at == std::string::npos) return word;
    if (sep != std::string::npos) {
        const size_t authority = sep + 3;
        if (at < authority) return word;
        return word.substr(0, authority) + word.substr(at + 1);
    }
    // An address written without a scheme: "user:password@host/...". A lone '@' (as in
    // FFmpeg's "[rtsp @ 0x...]") is no user information.
    if (at == 0) return word;
    size_t start = 0;
    while (start < at && (word[start] == '"' || word[start] == '\'' || word[start] == '(' || word[start] == '['))
        ++start;
    return word.substr(0, start) + word.substr(at + 1);
}

}  // namespace

std::string StripUserInfo(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        if (IsBlank(text[pos])) {
            out += text[pos++];
            continue;
        }
        size_t end = pos;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        out += StripWord(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}
