#pragma once
// The WS-Discovery responder of one ONVIF device: listens for probes on the discovery port
// and multicast group, shared with the other devices' responders, and answers each probe for
// a network video transmitter with a ProbeMatches built from the answer template.
#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "NetVideoServices.h"
#include "OnvifDeviceConfig.h"

// Held by every responder while it parses and answers one datagram: they share the files
// "req.xml" and "templ/res.xml".
DORV_API std::mutex& DiscoveryMutex();

struct DiscoveryOptions {
    HostAddressSource addresses = LocalIPv4Addresses;
    std::string folder;   // holds "req.xml" and "templ/" (the program folder when empty)
};

class DORV_API WSDiscoveryResponder : public WSDiscovery {
public:
    WSDiscoveryResponder(const std::string& name, int servicePort, int udpPort,
                         const DiscoveryOptions& options = DiscoveryOptions());
    ~WSDiscoveryResponder() override;
    WSDiscoveryResponder(const WSDiscoveryResponder&) = delete;
    WSDiscoveryResponder& operator=(const WSDiscoveryResponder&) = delete;

    void Run();
    // Ends the thread (it looks at its stop flag every 100 ms) and waits for it; the thread
    // closes its socket itself.
    void Stop() override;
    // Whether the discovery port is bound; waits at most timeoutMs for the thread to try.
    bool WaitBound(int timeoutMs);

    // 1 when the text is a probe for a network video transmitter with a message identifier
    // (given back), else 0. Writes the text to "req.xml".
    int ParseProbe(const std::string& text, std::string& messageId);
    // Builds the answer from the template, saves it as "templ/res.xml" and sends it; nothing
    // without a readable template.
    // local is the address the probe came in on: its service address is listed first.
    void SendProbeMatches(const sockaddr* to, socklen_t toLength, const std::string& messageId,
                          const std::string& local = "");

    // The answer for that probe identifier, or "" when the template cannot be read.
    std::string ProbeMatchesText(const std::string& messageId, const std::string& local = "");
    std::string EndpointAddress() const { return endpoint_; }

private:
    void Entry();

    const std::string folder_;
    const int udpPort_;
    const DiscoveryOptions options_;
    OnvifDeviceConfig config_;   // name and port (the addresses are read for each answer)
    const std::string endpoint_;
    int socket_ = -1;            // the thread's alone

    std::mutex mutex_;
    std::condition_variable changed_;
    bool tried_ = false;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The scope URIs and service addresses a responder advertises for that description.
DORV_API std::string DiscoveryScopes(const OnvifDeviceConfig& config);
DORV_API std::string DiscoveryXAddrs(const OnvifDeviceConfig& config);
