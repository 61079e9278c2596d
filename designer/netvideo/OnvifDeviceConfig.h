#pragma once
// The description of one ONVIF device (a lane or a sampling camera) that its answers and its
// discovery responder read, how it is filled, and the device identifier text.
#include <functional>
#include <string>
#include <vector>

#include "DorvApi.h"

struct OnvifDeviceConfig {
    int port = 0;
    std::string name;                     // UTF-8
    std::vector<std::string> addresses;   // this computer's IPv4 addresses, dotted
    int height = 480;
    int width = 640;
    int frameRate = 25;
    int bitRate = 0;
    int rtspPort = 8554;                  // where the stream of that name plays
    std::string rtspHost;                 // the RTSP server's address when it listens on one only
};

// The addresses a device advertises; tests inject their own lists.
using HostAddressSource = std::function<std::vector<std::string>()>;

// The IPv4 addresses of the interfaces that are up, loopback left out, in the system's order.
// The host name is not used: Debian resolves it to 127.0.1.1, which no recorder can reach.
DORV_API std::vector<std::string> LocalIPv4Addresses();

// A description at its creation values with the addresses filled once.
DORV_API OnvifDeviceConfig MakeOnvifDeviceConfig(const std::string& name, int port, int frameRate,
                                                 int bitRate, const HostAddressSource& addresses);

// The local IPv4 address of a connected or receiving socket ("" when it has none), an IPv4
// address mapped into IPv6 included.
DORV_API std::string LocalAddressOf(int socket);

// The addresses with local first when it is one of them: a client is told the address it
// reached the device on. Otherwise (loopback, an address not advertised) they stay as they are.
DORV_API std::vector<std::string> ReachedFirst(std::vector<std::string> addresses, const std::string& local);

// The first advertised address, or the loopback address when there is none.
DORV_API std::string FirstHostAddress(const OnvifDeviceConfig& config);

// The name percent-encoded as in its stream path, for the URIs that carry it.
DORV_API std::string EncodedDeviceName(const OnvifDeviceConfig& config);

// "uuid:" and 32 hexadecimal digits in 8-4-4-4-12 groups, the same text for one seed and machine
// identifier on every run (its own generator, so no other user of rand() can shift it): a device's
// identity, one per port on one machine and different on another.
DORV_API std::string MakeUuidText(int seed, const std::string& machine = "");

// A fresh identifier of the same shape for every call (a message's own).
DORV_API std::string RandomUuidText();

// What tells this machine from others, stable across restarts: /etc/machine-id (or D-Bus's copy),
// else the host name.
DORV_API std::string MachineIdentifier();

// Milliseconds as an ONVIF duration in hours, minutes and seconds ("PT0H0M0.060S", "PT0H0M1S").
DORV_API std::string OnvifDuration(long ms);
