#include "ListenThread.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <wx/log.h>

namespace {
// How often a waiting listener looks at its stop flag.
const int kPollSliceMs = 100;
}

ConnectionSet::~ConnectionSet() { StopAll(); }

void ConnectionSet::Start(std::unique_ptr<ServerRuntime> connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Reap();
    entries_.emplace_back();
    Entry& e = entries_.back();
    std::shared_ptr<ServerRuntime> conn(std::move(connection));
    e.thread = std::thread([conn, &e] {
        conn->Entry();
        e.done = true;
    });
}

void ConnectionSet::Reap()
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->done) {
            it->thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t ConnectionSet::Running()
{
    std::lock_guard<std::mutex> lock(mutex_);
    Reap();
    return entries_.size();
}

void ConnectionSet::StopAll()
{
    stop_ = true;
    std::list<Entry> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.splice(all.end(), entries_);
    }
    for (Entry& e : all) e.thread.join();
}

ListenThread::ListenThread(int port, std::string connectionString, std::string databaseName,
                           std::shared_ptr<const ClientKeys> clientKeys, ServerOptions options,
                           ConnectionSet& connections)
    : port_(port),
      connectionString_(std::move(connectionString)),
      databaseName_(std::move(databaseName)),
      clientKeys_(std::move(clientKeys)),
      options_(options),
      connections_(connections)
{
}

ListenThread::~ListenThread() { Stop(); }

void ListenThread::Run()
{
    if (!thread_.joinable()) thread_ = std::thread([this] { Entry(); });
}

void ListenThread::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
    listening_ = false;
}

bool ListenThread::InitSocket()
{
    bool ok = port_ >= 1 && port_ <= 65535;
    if (ok) {
        socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok = socket_ >= 0;
    }
    if (ok) {
        const int on = 1;
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        ok = bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(socket_, 10) == 0;
    }
    if (!ok) {
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
        wxLogger(wxLOG_Warning, "ListenThread", __LINE__, "ListenThread::InitSocket", wxLOG_COMPONENT)
            .Log("WARNING: Cannot open socket port: %d", port_);
    }
    return ok;
}

void ListenThread::Entry()
{
    if (!InitSocket()) {
        std::printf("Errore apertura socket vaulthub porta %d\n", port_);
        std::fflush(stdout);
        while (!stop_) {
            pollfd none{-1, 0, 0};
            poll(&none, 0, kPollSliceMs);
        }
        return;
    }
    listening_ = true;
    bool announce = true;
    while (!stop_) {
        if (announce) std::fprintf(stderr, "Runtime Server waiting...\n");
        announce = false;
        pollfd p{socket_, POLLIN, 0};
        const int ready = poll(&p, 1, kPollSliceMs);
        if (ready <= 0) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int client = accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        announce = true;
        if (client < 0) {
            pollfd none{-1, 0, 0};
            poll(&none, 0, 50);
            continue;
        }
        connections_.Start(std::make_unique<ServerRuntime>(client, connectionString_, databaseName_, clientKeys_,
                                                           options_, &connections_.stop_));
    }
}
