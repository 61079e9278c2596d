#pragma once
// The one-message TCP listener of the pushed-read integrators: on every local address of
// its port, one message per connection, up to kMaxConnections read at once (one more is
// closed at once and counted), so that silent peers cannot keep a camera waiting. Each
// round receives at most 20 bytes (waiting about 1 ms), then pauses 10 ms; a connection that
// has not brought a complete message within 2000 ms of its accept, or that closes, is
// printed and dropped. Messages are delivered one at a time. The listener never answers.
// Pauses and the budget run on the given clock.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ConnectionPool.h"
#include "platform/Tick.h"

class MessageListener {
public:
    struct Config {
        int port = 1234;
        std::string peer;                                        // "VEGA", "AXIS": in the console lines
        std::function<bool(const std::string&)> complete;        // completion rule on the bytes so far
        std::function<void(const std::string&)> deliver;         // called on the listener thread
    };
    static constexpr int kPieceBytes = 20;
    static constexpr unsigned kPauseMs = 10;
    static constexpr unsigned kBudgetMs = 2000;
    static constexpr unsigned kAcceptPauseMs = 50;
    static constexpr size_t kMaxConnections = 32;

    MessageListener(Config config, Clock& clock = Clock::System());
    ~MessageListener();
    MessageListener(const MessageListener&) = delete;
    MessageListener& operator=(const MessageListener&) = delete;

    void Run();
    // Ends the thread and waits: a connection being read is dropped; the port is free after.
    void Stop();

    // True once the socket listens; false when the port could not be opened (the thread then
    // idles until stopped). Waits until the thread has tried.
    bool WaitListening();
    // Connections accepted so far; each is counted once its reading budget has started.
    unsigned Connections() const { return connections.load(); }
    // Messages delivered so far; each is counted once its delivery has returned.
    unsigned Delivered() const { return delivered.load(); }
    // Connections closed at once because kMaxConnections were being read.
    unsigned Refused() const { return pool.Refused(); }

private:
    void Entry();
    int OpenSocket();
    void ReadConnection(int fd, std::uint32_t acceptTick);

    Config config;
    Clock& clock;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> state{0};   // 0 not tried, 1 listening, 2 refused
    std::atomic<unsigned> connections{0};
    std::atomic<unsigned> delivered{0};
    std::mutex deliverMutex;
    ConnectionPool pool{kMaxConnections};
    std::thread thread;
};
