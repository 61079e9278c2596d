/*
 * Turns a connection string into the URL of an HTTP request. CutConnectionString splits host from
 * path, and MjpegRequestUrl joins them again, asking HasPort whether :8080 must be added. A string
 * that cannot be cut ends as an empty URL.
 */
#include "MjpegUrl.h"

MjpegAddress CutConnectionString(const std::string& connection)
{
    MjpegAddress a;
    const size_t sep = connection.find("://");
    if (sep == std::string::npos) return a;
    const size_t slash = connection.find('/', sep + 3);
    if (slash == std::string::npos) return a;
    a.host = connection.substr(sep + 3, slash - sep - 3);
    a.path = connection.substr(slash);
    return a;
}

namespace {
bool HasPort(const std::string& host)
{
    // User info is cut off first: in u:p@cam:81 its extra colon would look like a bare IPv6
    // address and hide the port.
    const size_t at = host.rfind('@');
    const std::string hostPart = at == std::string::npos ? host : host.substr(at + 1);
    const size_t bracket = hostPart.rfind(']');
    const size_t colon = hostPart.rfind(':');
    if (colon == std::string::npos) return false;
    if (bracket != std::string::npos && colon < bracket) return false;   // inside an IPv6 literal
    if (bracket == std::string::npos && hostPart.find(':') != colon) return false;   // bare IPv6
    if (colon + 1 >= hostPart.size()) return false;
    for (size_t i = colon + 1; i < hostPart.size(); ++i)
        if (hostPart[i] < '0' || hostPart[i] > '9') return false;
    return true;
}
}

std::string MjpegRequestUrl(const MjpegAddress& address)
{
    if (address.host.empty()) return std::string();
    std::string url = "http://" + address.host;
    if (!HasPort(address.host)) url += ":8080";
    return url + address.path;
}
