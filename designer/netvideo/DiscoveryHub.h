#pragma once
// The one WS-Discovery socket of the process for a UDP port: its thread receives every probe,
// multicast or unicast, and answers it with one ProbeMatches per registered device (Linux hands
// a unicast datagram to one socket of those sharing a port, so one socket per device would
// leave all but one device unseen by a client that probes a known address).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WSDiscoveryResponder;

class DiscoveryHub {
public:
    // The port's hub (started with its first device) with the device registered in it.
    static std::shared_ptr<DiscoveryHub> Join(int udpPort, WSDiscoveryResponder* device);
    // From its return on, the device is not answered for nor touched.
    void Leave(WSDiscoveryResponder* device);
    // Whether the port is bound; waits at most timeoutMs for the thread to try.
    bool WaitBound(int timeoutMs);
    ~DiscoveryHub();
    DiscoveryHub(const DiscoveryHub&) = delete;
    DiscoveryHub& operator=(const DiscoveryHub&) = delete;

private:
    explicit DiscoveryHub(int udpPort);
    void Entry();
    void Answer(const std::string& text, const void* from, unsigned fromLength, const std::string& local);

    const int udpPort_;
    int socket_ = -1;   // the thread's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    bool tried_ = false;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::mutex devicesMutex_;   // held while a datagram is answered
    std::vector<WSDiscoveryResponder*> devices_;
    std::thread thread_;
};
