#pragma once
// The request server: one TCP connection carries one request, complete when the peer
// closes its side; nothing is sent back. Up to kMaxConnections are received at once, each
// within 64 KiB and 10 s from its accept, after which it is closed and dropped unhandled;
// one more is closed at once and counted. Requests are handled one at a time. Waits are
// poll slices, so Stop returns at once.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ConnectionPool.h"
#include "platform/Tick.h"

namespace alarmlink {

class RequestServer {
public:
    static constexpr size_t kMaxRequestBytes = 64 * 1024;
    static constexpr std::uint32_t kConnectionLimitMs = 10000;
    static constexpr size_t kMaxConnections = 32;

    // Called with each complete request, one call at a time.
    using Handler = std::function<void(const std::string& request)>;

    RequestServer(int port, Handler handler, Clock& clock = Clock::System());
    ~RequestServer();
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    void Start();
    void Stop();

    bool Listening() const { return listening_.load(); }
    // Connections accepted and requests dropped so far (for tests and diagnostics).
    // A connection is counted once its time limit runs.
    int Accepted() const { return accepted_.load(); }
    int Dropped() const { return dropped_.load(); }
    // Connections closed at once because kMaxConnections were being received.
    unsigned Refused() const { return pool_.Refused(); }

private:
    void Entry();
    bool InitSocket();
    void Serve(int fd, std::uint32_t acceptTick);

    const int port_;
    Handler handler_;
    Clock& clock_;
    int listenFd_ = -1;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> dropped_{0};
    std::mutex handlerMutex_;
    ConnectionPool pool_{kMaxConnections};
    std::thread thread_;
};

} // namespace alarmlink
