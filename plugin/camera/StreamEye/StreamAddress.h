#pragma once
// How StreamEye reaches a camera: the RTSP address with the credentials put in, and the
// frame-rate gate of its deliveries.
#include <cstdint>
#include <string>

// After an "rtsp://" scheme in any letter case (kept as written), "user:password@" with
// both percent-encoded; an address without that scheme is used as it is, without credentials.
std::string FullStreamAddress(const std::string& address, const std::string& user, const std::string& password);

// A frame may be delivered when more than 1000 / maxFps ms (integer division) have passed
// since the last delivery; never when maxFps is 0 or less.
bool FrameDue(int maxFps, std::uint32_t lastDelivery, std::uint32_t now);
