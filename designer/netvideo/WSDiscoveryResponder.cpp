#include "WSDiscoveryResponder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/Paths.h"
#include "XmlDocHelper.h"

namespace {

constexpr int kSliceMs = 100;
constexpr size_t kMaxDatagram = 8192;
constexpr size_t kMaxMessageId = 256;
const char kScopePrefix[] = "onvif://www.onvif.org/";

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string FolderOr(const std::string& folder) { return folder.empty() ? ProgramFolder() : folder; }

// The local address of the interface a datagram came in on (for a multicast probe too), or "".
std::string ReceivedOn(msghdr& msg)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        char text[INET_ADDRSTRLEN] = {};
        return inet_ntop(AF_INET, &info.ipi_spec_dst, text, sizeof text) ? text : "";
    }
    return "";
}

}  // namespace

std::mutex& DiscoveryMutex()
{
    static std::mutex m;
    return m;
}

std::string DiscoveryScopes(const OnvifDeviceConfig& c)
{
    const std::string name = EncodedDeviceName(c);
    const std::string p = kScopePrefix;
    return p + "type/video_encoder  " + p + "hardware/" + name + " " + p + "name/" + name + " " + p + "location/";
}

std::string DiscoveryXAddrs(const OnvifDeviceConfig& c)
{
    std::vector<std::string> hosts = c.addresses;
    if (hosts.empty()) hosts.push_back(FirstHostAddress(c));
    std::string out;
    for (const auto& h : hosts) {
        if (!out.empty()) out += ' ';   // one space between, none after: clients split on it
        out += "http://" + h + ":" + std::to_string(c.port) + "/onvif/device_service";
    }
    return out;
}

WSDiscoveryResponder::WSDiscoveryResponder(const std::string& name, int servicePort, int udpPort,
                                           const DiscoveryOptions& options)
    : folder_(FolderOr(options.folder)), udpPort_(udpPort), options_(options),
      config_(MakeOnvifDeviceConfig(name, servicePort, 15, 0, nullptr)),
      endpoint_("urn:" + MakeUuidText(servicePort))
{
}

WSDiscoveryResponder::~WSDiscoveryResponder() { Stop(); }

void WSDiscoveryResponder::Run()
{
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Entry(); });
}

void WSDiscoveryResponder::Stop()
{
    {
        std::lock_guard<std::mutex> l(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool WSDiscoveryResponder::WaitBound(int timeoutMs)
{
    std::unique_lock<std::mutex> l(mutex_);
    changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return tried_; });
    return bound_;
}

void WSDiscoveryResponder::Entry()
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    bool bound = false;
    if (socket_ >= 0) {
        const int one = 1;
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);   // shared by all devices
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(udpPort_));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (bound) {
            ip_mreq group{};
            group.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
            group.imr_interface.s_addr = htonl(INADDR_ANY);
            (void)setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
            // Which local address each probe came in on.
            (void)setsockopt(socket_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
        }
    }
    {
        std::lock_guard<std::mutex> l(mutex_);
        tried_ = true;
        bound_ = bound;
    }
    changed_.notify_all();

    // One byte more than the largest datagram taken, so that a longer one shows as such.
    std::vector<char> buf(kMaxDatagram + 1);
    while (bound && !stop_) {
        pollfd p{socket_, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) <= 0) continue;
        sockaddr_in from{};
        iovec iov{buf.data(), buf.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(socket_, &msg, MSG_TRUNC);
        if (n < 1 || static_cast<size_t>(n) > kMaxDatagram) continue;
        std::lock_guard<std::mutex> l(DiscoveryMutex());
        std::string messageId;
        if (ParseProbe(std::string(buf.data(), static_cast<size_t>(n)), messageId))
            SendProbeMatches(reinterpret_cast<sockaddr*>(&from), msg.msg_namelen, messageId, ReceivedOn(msg));
    }
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    std::unique_lock<std::mutex> l(mutex_);
    changed_.wait(l, [this] { return stop_.load(); });
}

int WSDiscoveryResponder::ParseProbe(const std::string& text, std::string& messageId)
{
    {
        std::ofstream req(folder_ + "/req.xml", std::ios::binary | std::ios::trunc);
        req << text;
    }
    XmlDocHelper doc;
    if (!doc.LoadText(text)) return 0;
    // Only probes: a ProbeMatches must not be answered, or two responders could answer each
    // other for ever.
    const auto& actions = doc.FindElements("Action");
    if (actions.empty() || !EndsWith(actions.front().content, "/discovery/Probe")) return 0;
    const auto& types = doc.FindElements("Types");
    if (types.empty() || types.front().content.find("NetworkVideoTransmitter") == std::string::npos) return 0;
    const auto& ids = doc.FindElements("MessageID");
    if (ids.empty() || ids.front().content.empty() || ids.front().content.size() > kMaxMessageId) return 0;
    messageId = ids.front().content;
    return 1;
}

std::string WSDiscoveryResponder::ProbeMatchesText(const std::string& messageId, const std::string& local)
{
    OnvifDeviceConfig c = config_;
    if (options_.addresses) c.addresses = ReachedFirst(options_.addresses(), local);
    XmlDocHelper doc;
    if (!doc.LoadFile(folder_ + "/templ/probematches_templ.xml")) return "";
    const std::string id = MakeUuidText(config_.port);
    doc.SetContents("//*[local-name()='MessageID']", id);
    doc.SetContents("//*[local-name()='RelatesTo']", messageId);
    doc.SetContents("//*[local-name()='Address']", "urn:" + id);
    doc.SetContents("//*[local-name()='Scopes']", DiscoveryScopes(c));
    doc.SetContents("//*[local-name()='XAddrs']", DiscoveryXAddrs(c));
    doc.Save(folder_ + "/templ/res.xml");
    return doc.Text();
}

void WSDiscoveryResponder::SendProbeMatches(const sockaddr* to, socklen_t toLength, const std::string& messageId,
                                            const std::string& local)
{
    const std::string answer = ProbeMatchesText(messageId, local);
    if (answer.empty()) return;
    (void)sendto(socket_, answer.data(), answer.size(), MSG_NOSIGNAL, to, toLength);
}
