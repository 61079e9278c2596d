/*
 * Answers WS-Discovery probes on one UDP port on behalf of several devices. Join finds or starts
 * the port's hub and adds the device; the hub's thread binds the socket, reports the outcome to
 * WaitBound, then passes each datagram to Answer, which sends one reply per device. One mutex
 * guards the bind outcome and another the device list. The hub lives as long as someone holds the
 * pointer Join returned, and its destructor stops and joins the thread.
 */
#include "DiscoveryHub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "WSDiscoveryResponder.h"

namespace {

// The longest the thread sleeps before it looks at the stop flag again, and so roughly what the
// destructor may wait for an idle hub.
constexpr int kSliceMs = 100;
constexpr size_t kMaxDatagram = 8192;

// The local address of the interface a datagram came in on (for a multicast probe too), or "".
std::string ReceivedOn(msghdr& msg)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        char text[INET_ADDRSTRLEN] = {};
        // For a multicast probe the header's destination address would be the group, so the reply
        // needs this field, the local address, instead.
        return inet_ntop(AF_INET, &info.ipi_spec_dst, text, sizeof text) ? text : "";
    }
    return "";
}

}  // namespace

std::shared_ptr<DiscoveryHub> DiscoveryHub::Join(int udpPort, WSDiscoveryResponder* device)
{
    static std::mutex m;
    // Weak entries keep no hub alive: once its last holder lets go, lock() gives null, as it does
    // for a port never used, and a fresh hub is started.
    static std::map<int, std::weak_ptr<DiscoveryHub>> hubs;
    std::shared_ptr<DiscoveryHub> hub;
    {
        std::lock_guard<std::mutex> l(m);
        hub = hubs[udpPort].lock();
        if (!hub) {
            hub.reset(new DiscoveryHub(udpPort));
            hubs[udpPort] = hub;
        }
    }
    // The map's lock is already released here; the local shared pointer keeps the hub alive
    // meanwhile.
    std::lock_guard<std::mutex> l(hub->devicesMutex_);
    hub->devices_.push_back(device);
    return hub;
}

DiscoveryHub::DiscoveryHub(int udpPort) : udpPort_(udpPort)
{
    thread_ = std::thread([this] { Entry(); });
}

DiscoveryHub::~DiscoveryHub()
{
    stop_ = true;
    thread_.join();
}

void DiscoveryHub::Leave(WSDiscoveryResponder* device)
{
    std::lock_guard<std::mutex> l(devicesMutex_);
    // Removes every entry of the device, also when it joined more than once.
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

bool DiscoveryHub::WaitBound(int timeoutMs)
{
    std::unique_lock<std::mutex> l(mutex_);
    // Waits for the attempt, not for success: a failed bind returns false at once, and a time-out
    // returns false too.
    changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return tried_; });
    return bound_;
}

void DiscoveryHub::Entry()
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    bool bound = false;
    if (socket_ >= 0) {
        const int one = 1;
        // Another program on this machine may listen for probes too.
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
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
    // Without a bound port the thread ends here and the hub answers nothing.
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
        // With MSG_TRUNC the result is the datagram's real length, which can exceed the buffer:
        // 9000 bytes return 9000. The size check must therefore come before the string is built
        // from n bytes.
        const ssize_t n = recvmsg(socket_, &msg, MSG_TRUNC);
        if (n < 1 || static_cast<size_t>(n) > kMaxDatagram) continue;
        Answer(std::string(buf.data(), static_cast<size_t>(n)), &from, msg.msg_namelen, ReceivedOn(msg));
    }
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
}

void DiscoveryHub::Answer(const std::string& text, const void* from, unsigned fromLength, const std::string& local)
{
    // The shared discovery lock is taken before the device list's; code that needs both must keep
    // this order or risk a deadlock.
    std::lock_guard<std::mutex> d(DiscoveryMutex());
    std::lock_guard<std::mutex> l(devicesMutex_);
    if (devices_.empty()) return;
    std::string messageId;
    // The probe is parsed once, by the first device, and its message id goes into every device's
    // reply.
    if (!devices_.front()->ParseProbe(text, messageId)) return;
    for (WSDiscoveryResponder* device : devices_) {
        const std::string answer = device->ProbeMatchesText(messageId, local);
        if (answer.empty()) continue;
        (void)sendto(socket_, answer.data(), answer.size(), MSG_NOSIGNAL, static_cast<const sockaddr*>(from),
                     static_cast<socklen_t>(fromLength));
    }
}
