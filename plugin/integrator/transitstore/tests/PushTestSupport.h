#pragma once
// Loopback clients that push read messages, a clock that moves only when the test moves it,
// and a recorder of delivered messages.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Tick.h"

// Time stands still unless the test advances it; pauses still yield the processor.
class HeldClock : public Clock {
public:
    std::uint32_t Tick() override { return now.load(); }
    void SleepMs(unsigned) override { std::this_thread::sleep_for(std::chrono::microseconds(300)); }
    void Advance(std::uint32_t ms) { now += ms; }

private:
    std::atomic<std::uint32_t> now{1000};
};

// A connection to 127.0.0.1:port; -1 when refused.
inline int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One connection, the bytes, closed.
inline bool Push(int port, const std::string& bytes)
{
    const int fd = ConnectLoopback(port);
    if (fd < 0) return false;
    const bool ok = SendAll(fd, bytes);
    close(fd);
    return ok;
}

// True once the listener has closed the connection (a guard of 60 s against a hang only).
inline bool WaitClosedByPeer(int fd)
{
    for (int i = 0; i < 600; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char c;
            const ssize_t n = recv(fd, &c, 1, 0);
            if (n <= 0) return true;
        }
    }
    return false;
}

template <class Pred>
bool WaitUntil(Pred pred)
{
    for (int i = 0; i < 6000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

class Deliveries {
public:
    void Add(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        got.push_back(bytes);
    }
    std::vector<std::string> All()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return got;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return got.size();
    }

private:
    std::mutex mutex;
    std::vector<std::string> got;
};
