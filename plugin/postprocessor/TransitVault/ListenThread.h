#pragma once
// The transit server's listener: accepts clients on the configured port and gives each
// one a connection thread of its own, at most kMaxClients at once (a client past them is
// closed at once and counted). Stop wakes a pending accept, joins the listener and frees
// the port; connections carry on until they end by themselves.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ServerRuntime.h"
#include "platform/ConnectionPool.h"

class ListenThread {
public:
    static constexpr size_t kMaxClients = 32;

    ListenThread(int port, std::string connectionString, std::string databaseName,
                 std::shared_ptr<const ClientKeys> clientKeys, ServerOptions options, ConnectionPool& connections);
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
    ConnectionPool& connections_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> listening_{false};
    std::thread thread_;
};
