/*
 * Runs one thread that binds a TCP port, accepts clients and hands each descriptor to a shared
 * connection pool. Run starts the thread; Entry opens the socket and polls in short slices so that
 * it notices stop_, which Stop sets before joining. The flag is not cleared again, so accepting
 * anew takes a new object.
 */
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

ListenThread::ListenThread(int port, std::string connectionString, std::string databaseName,
                           std::shared_ptr<const ClientKeys> clientKeys, ServerOptions options,
                           ConnectionPool& connections)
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
    // Assigning to a std::thread that is still joinable would terminate the process, so a second
    // Run does nothing.
    if (!thread_.joinable()) thread_ = std::thread([this] { Entry(); });
}

void ListenThread::Stop()
{
    stop_ = true;
    // Join before closing: Entry uses socket_ until it returns, and a closed descriptor number
    // could already belong to another file.
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
    listening_ = false;
}

bool ListenThread::InitSocket()
{
    // The range is tested before the cast to 16 bits, where 65537 would turn into port 1. Port 0,
    // the unconfigured value, is refused too.
    bool ok = port_ >= 1 && port_ <= 65535;
    if (ok) {
        socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok = socket_ >= 0;
    }
    if (ok) {
        const int on = 1;
        // Allows binding again while connections accepted by an earlier listener still occupy the
        // port.
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        ok = bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(socket_, 10) == 0;
    }
    if (!ok) {
        if (socket_ >= 0) close(socket_);
        // Back to -1 so that Stop does not close the descriptor a second time.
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
        // Without a socket the thread only idles until Stop; listening_ stays false, which is how
        // callers learn of it. A poll on no descriptors is a plain sleep.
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
            // A failed accept, for instance with no descriptors left, can leave the client queued
            // and the socket readable; without this pause the loop would spin.
            poll(&none, 0, 50);
            continue;
        }
        // A connection outlives this listener: it keeps copies of what it needs.
        const std::atomic<bool>* stopping = &connections_.Stopping();
        connections_.Serve(client, [cs = connectionString_, name = databaseName_,
                                                        keys = clientKeys_, options = options_, stopping](int fd) {
            // The socket is the pool's to close: the connection closes its own copy.
            const int own = dup(fd);
            if (own >= 0) ServerRuntime(own, cs, name, keys, options, stopping).Entry();
        }, [this] {
            std::fprintf(stderr, "Transit server busy: client refused (%zu connections at once, %u refused so far)\n",
                         connections_.Cap(), connections_.Refused());
        });
    }
}
