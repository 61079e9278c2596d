#pragma once
// The connection threads of a TCP listener: each accepted connection is served on a thread
// of its own, at most a fixed number at once, so that slow or silent peers cannot keep the
// others waiting; a connection past the cap is closed at once and counted. Any other piece of
// work that must not pile up threads can be run the same way (TryRun). Finished threads are
// joined as new work arrives; StopAll asks the rest to end and joins them.
#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class ConnectionPool {
public:
    explicit ConnectionPool(size_t cap) : cap_(cap) {}
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Serves the connected socket fd with serve(fd) on a thread of its own and closes it
    // afterwards; false when cap threads are still serving or the pool is stopping: the
    // refusal is counted, refused() called, and the socket closed at once.
    bool Serve(int fd, std::function<void(int fd)> serve, const std::function<void()>& refused = {});
    // Runs work on a thread of its own; false (counted, nothing run) past the cap.
    bool TryRun(std::function<void()> work);
    // Asks every connection to end (Stopping turns true) and joins them; the pool then takes
    // connections again.
    void StopAll();
    const std::atomic<bool>& Stopping() const { return stop_; }

    size_t Running();
    unsigned Refused() const { return refused_.load(); }
    size_t Cap() const { return cap_; }

private:
    struct Entry {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Reap();

    const size_t cap_;
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> refused_{0};
};
