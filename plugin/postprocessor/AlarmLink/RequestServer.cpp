/*
 * Receives requests over TCP and passes each one whole to the handler. One thread opens the
 * listening socket and accepts; the pool runs Serve for each connection, which collects bytes
 * until the peer closes. The stop flag is shared by all these loops, which look at it between
 * short waits.
 */
#include "RequestServer.h"

#include "platform/ConsoleText.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace alarmlink {

namespace {
// The longest single wait for a socket, and so about the time a loop needs to notice a stop.
constexpr int kSliceMs = 50;
}

RequestServer::RequestServer(int port, Handler handler, Clock& clock)
    : port_(port), handler_(std::move(handler)), clock_(clock) {}

RequestServer::~RequestServer() { Stop(); }

void RequestServer::Start()
{
    if (thread_.joinable()) return;
    // Cleared before the thread starts, or a restart after Stop would end at once.
    stop_ = false;
    thread_ = std::thread([this] { Entry(); });
}

void RequestServer::Stop()
{
    stop_ = true;
    // The accepting thread is joined before the pool is stopped, so no connection can be added to
    // the pool afterwards.
    if (thread_.joinable()) thread_.join();
    pool_.StopAll();
}

bool RequestServer::InitSocket()
{
    listening_ = false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    fprintf(stderr, "Start SERVER Socket on port %d\n", port_);
    const int on = 1;
    // Allows binding again soon after a restart, while old connections on the port are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    // The range is tested before bind because the 16-bit cast above wraps: 65537 would become port
    // 1.
    if (port_ < 1 || port_ > 65535 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 10) != 0) {
        close(fd);
        return false;
    }
    listenFd_ = fd;
    listening_ = true;
    return true;
}

void RequestServer::Entry()
{
    for (;;) {
        if (stop_) return;
        fprintf(stderr, "Init server socket\n");
        if (InitSocket()) break;
        // After a failure it waits 100 times 100 ms, about 10 s, before the next try, looking at
        // the stop flag at each step.
        for (int step = 0; step < 100; ++step) {
            if (stop_) return;
            clock_.SleepMs(100);
        }
    }
    fprintf(stderr, "Listening...\n");
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) <= 0 || !(p.revents & POLLIN)) continue;
        // Close-on-exec keeps the connection from being inherited by commands the plug-in starts.
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The limit runs from the accept, and a connection is counted only once it runs.
        const std::uint32_t acceptTick = clock_.Tick();
        // Counted before the pool takes it and taken back in the refusal callback, so a refused
        // connection adds nothing in the end.
        ++accepted_;
        pool_.Serve(fd, [this, acceptTick](int conn) { Serve(conn, acceptTick); },
                    [this] {
                        --accepted_;
                        fprintf(stderr, "AlarmLink busy: connection refused (%zu received at once)\n", kMaxConnections);
                    });
    }
    close(listenFd_);
    listenFd_ = -1;
    listening_ = false;
}

void RequestServer::Serve(int fd, std::uint32_t start)
{
    std::string request;
    bool complete = false;
    const char* why = "server stopping";
    while (!stop_) {
        // Tested on every pass, so a peer that keeps sending in small pieces is cut off as well.
        if (TickElapsed(start, clock_.Tick()) >= kConnectionLimitMs) {
            why = "not closed within 10 s";
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, kSliceMs);
        if (r < 0 && errno != EINTR) {
            why = "poll failed";
            break;
        }
        if (r <= 0) continue;
        char buf[512];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // Zero bytes mean the peer has closed its side, the sole mark of a complete request. A
        // connection closed without data is thus handled as an empty request.
        if (n == 0) {
            complete = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            why = "receive failed";
            break;
        }
        request.append(buf, static_cast<size_t>(n));
        // Exactly 65536 bytes still pass; one more drops the request. The string can briefly
        // exceed the limit by up to one buffer of 512 bytes.
        if (request.size() > kMaxRequestBytes) {
            why = "longer than 64 KiB";
            break;
        }
    }
    // The pool closes the socket.
    if (!complete) {
        ++dropped_;
        fprintf(stderr, "AlarmLink request dropped unhandled: %s\n", why);
        return;
    }
    fprintf(stderr, "Received AlarmLink Request: %s\n", ConsoleText(request).c_str());
    // Connections are received in parallel, but this lock lets one handler call run at a time.
    std::lock_guard<std::mutex> lock(handlerMutex_);
    // The added line feed guarantees PlanRequest a first line end, even for an empty request.
    if (handler_) handler_(request + "\n");
}

} // namespace alarmlink
