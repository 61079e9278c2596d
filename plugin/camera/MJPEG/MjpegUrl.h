#pragma once
// How a camera's connection string becomes the HTTP request of its MJPEG stream.
#include <string>

struct MjpegAddress {
    std::string host;   // may carry ":port"
    std::string path;   // starts with "/"
};

// Host is what lies between "://" and the next "/", path is that "/" and the rest; both
// stay empty when either is missing. The scheme is not looked at: the request is HTTP.
MjpegAddress CutConnectionString(const std::string& connection);

// "http://host[:8080]path": a port written in the host is kept, else the camera's 8080.
// Empty when the address has no host.
std::string MjpegRequestUrl(const MjpegAddress& address);
