#pragma once
// The transit server's listener: accepts clients on the configured port and gives each
// one a connection thread of its own. Stop wakes a pending accept, joins the listener
// and frees the port; connections carry on until they end by themselves.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ServerRuntime.h"

// The connection threads of one plug-in instance. Finished ones are joined as new
// clients arrive; the rest are asked to stop and joined when the set is destroyed.
class ConnectionSet {
public:
    ~ConnectionSet();
    void Start(std::unique_ptr<ServerRuntime> connection);
    void StopAll();
    size_t Running();

private:
    struct Entry {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Reap();
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::atomic<bool> stop_{false};
    friend class ListenThread;
};

class ListenThread {
public:
    ListenThread(int port, std::string connectionString, std::string databaseName,
                 std::shared_ptr<const ClientKeys> clientKeys, ServerOptions options, ConnectionSet& connections);
    ~ListenThread();   // stops and joins
    ListenThread(const ListenThread&) = delete;
    ListenThread& operator=(const ListenThread&) = delete;

    void Run();
    void Stop();
    // True once the socket listens; false when it could not be opened or before Run.
    bool IsListening() const { return listening_.load(); }

private:
    void Entry();
    bool InitSocket();

    int socket_ = -1;
    int port_;
    std::string connectionString_;
    std::string databaseName_;
    std::shared_ptr<const ClientKeys> clientKeys_;
    ServerOptions options_;
    ConnectionSet& connections_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> listening_{false};
    std::thread thread_;
};
