/*
 * Builds the description a device's answers are made from and the texts derived from it.
 * MakeOnvifDeviceConfig fills the creation values; for one client, LocalAddressOf reads the
 * address its socket reached and ReachedFirst puts that one at the front of the list. Device and
 * message identifiers share one formatter and differ in how its generator is seeded. Lookups that
 * fail give an empty list or string instead of an error.
 */
#include "OnvifDeviceConfig.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <random>

#include "StreamPath.h"

std::vector<std::string> LocalIPv4Addresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be listed without an address, so the null check has to come before the
        // family check.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

OnvifDeviceConfig MakeOnvifDeviceConfig(const std::string& name, int port, int frameRate, int bitRate,
                                        const HostAddressSource& addresses)
{
    OnvifDeviceConfig c;
    c.port = port;
    c.name = name;
    c.width = 640;
    c.height = 480;
    c.frameRate = frameRate;
    c.bitRate = bitRate;
    // A null source is allowed and leaves the list empty; FirstHostAddress then falls back to
    // loopback.
    if (addresses) c.addresses = addresses();
    return c;
}

std::string LocalAddressOf(int socket)
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &n) != 0) return "";
    in_addr v4{};
    if (a.ss_family == AF_INET) {
        v4 = reinterpret_cast<const sockaddr_in*>(&a)->sin_addr;
    } else if (a.ss_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr;
        if (!IN6_IS_ADDR_V4MAPPED(&v6)) return "";
        // A mapped address has the form ::ffff:a.b.c.d, so the IPv4 part is the last 4 of its 16
        // bytes, already in network order.
        std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
    } else {
        return "";
    }
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &v4, text, sizeof text) ? text : "";
}

std::vector<std::string> ReachedFirst(std::vector<std::string> addresses, const std::string& local)
{
    const auto at = std::find(addresses.begin(), addresses.end(), local);
    // Only the match moves, the others keep their order: {A, B, C} with C as local becomes {C, A,
    // B}.
    if (at != addresses.end()) std::rotate(addresses.begin(), at, at + 1);
    return addresses;
}

std::string FirstHostAddress(const OnvifDeviceConfig& config)
{
    return config.addresses.empty() ? std::string("127.0.0.1") : config.addresses.front();
}

std::string EncodedDeviceName(const OnvifDeviceConfig& config)
{
    return StreamPath(wxString::FromUTF8(config.name.c_str())).substr(1);   // without its "/"
}

namespace {

template <typename Gen>
std::string UuidText(Gen& gen)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s = "uuid:";
    for (int i = 0; i < 32; ++i) {
        // The dash goes in before the digit of that index, which leaves 32 - 20 = 12 digits for
        // the last group.
        if (i == 8 || i == 12 || i == 16 || i == 20) s += '-';
        s += kHex[gen() % 16];
    }
    return s;
}

std::string FirstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

}  // namespace

std::string MakeUuidText(int seed, const std::string& machine)
{
    if (machine.empty()) {
        std::minstd_rand gen(static_cast<std::minstd_rand::result_type>(static_cast<unsigned>(seed)));
        return UuidText(gen);
    }
    // FNV-1a over the machine and the port.
    std::uint64_t h = 1469598103934665603ull;
    // The colon keeps the two parts apart: "ab1" with 2 and "ab" with 12 would otherwise both hash
    // "ab12". Changing this text or the steps below gives every device with a machine identifier a
    // new identity.
    for (const char c : machine + ":" + std::to_string(seed)) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    std::mt19937_64 gen(h);
    return UuidText(gen);
}

std::string RandomUuidText()
{
    // One generator per thread, so concurrent calls need no lock.
    thread_local std::mt19937_64 gen{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
    return UuidText(gen);
}

std::string MachineIdentifier()
{
    // Worked out once per process. An unreadable file counts as an empty line, so the search goes
    // on to the next source.
    static const std::string id = [] {
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            const std::string line = FirstLine(path);
            if (!line.empty()) return line;
        }
        char host[256] = {};
        return gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
    }();
    return id;
}

std::string OnvifDuration(long ms)
{
    if (ms < 0) ms = 0;
    // 3723060 ms gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and a rest of 60:
    // "PT1H2M3.060S". Hours are not carried into days.
    const long h = ms / 3600000, m = ms / 60000 % 60, sec = ms / 1000 % 60, rest = ms % 1000;
    char text[64];
    if (rest)
        std::snprintf(text, sizeof text, "PT%ldH%ldM%ld.%03ldS", h, m, sec, rest);
    else
        std::snprintf(text, sizeof text, "PT%ldH%ldM%ldS", h, m, sec);
    return text;
}
