#include "StreamAddress.h"

#include <cctype>

#include "platform/Tick.h"

namespace {
// Userinfo may hold unreserved characters only; everything else is escaped so that a
// password with '@', ':' or '/' cannot change the host the stream is fetched from.
std::string PercentEncode(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}

std::string FullStreamAddress(const std::string& address, const std::string& user, const std::string& password)
{
    std::string upper = address;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = upper.find("RTSP://");
    if (at == std::string::npos) return address;
    const size_t cut = at + 7;
    return address.substr(0, cut) + PercentEncode(user) + ":" + PercentEncode(password) + "@" + address.substr(cut);
}

bool FrameDue(int maxFps, std::uint32_t lastDelivery, std::uint32_t now)
{
    if (maxFps <= 0) return false;
    return TickElapsed(lastDelivery, now) > static_cast<std::uint32_t>(1000 / maxFps);
}
