#pragma once
// The WS-Discovery side of one ONVIF device: registered with the process's discovery socket for
// the port (DiscoveryHub), which answers every probe for a network video transmitter with one
// ProbeMatches per device, built here from the answer template in memory.
#include <memory>
#include <mutex>
#include <string>

#include "NetVideoServices.h"
#include "OnvifDeviceConfig.h"

class DiscoveryHub;

// Held while a datagram is parsed and answered: the devices share the files "req.xml" and
// "templ/res.xml", written for whoever reads them (the answer never reads them back).
DORV_API std::mutex& DiscoveryMutex();

struct DiscoveryOptions {
    HostAddressSource addresses = LocalIPv4Addresses;
    std::string folder;      // holds "req.xml" and "templ/" (the program folder when empty)
    std::string machineId;   // seeds the endpoint with the port (this machine's when empty)
};

class DORV_API WSDiscoveryResponder : public WSDiscovery {
public:
    WSDiscoveryResponder(const std::string& name, int servicePort, int udpPort,
                         const DiscoveryOptions& options = DiscoveryOptions());
    ~WSDiscoveryResponder() override;
    WSDiscoveryResponder(const WSDiscoveryResponder&) = delete;
    WSDiscoveryResponder& operator=(const WSDiscoveryResponder&) = delete;

    // Registers the device with the port's discovery socket (started by the first device).
    void Run();
    // Unregisters it; the socket closes with the last device. No probe is answered for it after.
    void Stop() override;
    // Whether the discovery port is bound; waits at most timeoutMs for the socket to try.
    bool WaitBound(int timeoutMs);

    // 1 when the text is a probe for a network video transmitter with a message identifier
    // (given back), else 0. Writes the text to "req.xml".
    int ParseProbe(const std::string& text, std::string& messageId);
    // The answer for that probe identifier, with a message identifier of its own, or "" when the
    // template cannot be read; saved as "templ/res.xml". local is the address the probe came in
    // on: its service address is listed first.
    std::string ProbeMatchesText(const std::string& messageId, const std::string& local = "");
    std::string EndpointAddress() const { return endpoint_; }

private:
    const std::string folder_;
    const int udpPort_;
    const DiscoveryOptions options_;
    const OnvifDeviceConfig config_;   // name and port (the addresses are read for each answer)
    const std::string endpoint_;
    std::mutex mutex_;   // hub_
    std::shared_ptr<DiscoveryHub> hub_;
};

// The scope URIs and service addresses a responder advertises for that description.
DORV_API std::string DiscoveryScopes(const OnvifDeviceConfig& config);
DORV_API std::string DiscoveryXAddrs(const OnvifDeviceConfig& config);
