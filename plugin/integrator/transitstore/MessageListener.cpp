/*
 * Runs one accept thread that hands each connection to a pool, where its bytes are gathered until
 * config.complete accepts them and config.deliver receives them. Run starts the thread and Stop
 * ends it and then the pool. The accept and reading loops poll the shared stopRequested flag,
 * while state carries the outcome of opening the port to a caller in WaitListening.
 */
#include "MessageListener.h"

#include "platform/ConsoleText.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

MessageListener::MessageListener(Config c, Clock& cl) : config(std::move(c)), clock(cl) {}

MessageListener::~MessageListener() { Stop(); }

void MessageListener::Run()
{
    // A thread not yet joined, even one idling after a failed open, makes this call do nothing.
    if (thread.joinable()) return;
    stopRequested = false;
    state = 0;
    thread = std::thread([this] { Entry(); });
}

void MessageListener::Stop()
{
    stopRequested = true;
    // The accept thread is joined before the pool stops, so no new connection can enter the pool
    // while it shuts down.
    if (thread.joinable()) thread.join();
    pool.StopAll();
}

bool MessageListener::WaitListening()
{
    while (state.load() == 0 && thread.joinable()) std::this_thread::yield();
    return state.load() == 1;
}

int MessageListener::OpenSocket()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    // Lets a restarted listener bind the port while earlier connections still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(config.port));
    // A port outside 1..65535 is refused, never cut to its low 16 bits.
    if (config.port < 1 || config.port > 65535 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 10) != 0) {
        fprintf(stderr, "SERVERSOCKET: Cannot open socket port: %d", config.port);
        close(fd);
        return -2;
    }
    return fd;
}

void MessageListener::Entry()
{
    fprintf(stderr, "Server %s start on port %d....\n", config.peer.c_str(), config.port);
    const int fd = OpenSocket();
    if (fd < 0) {
        state = 2;
        while (!stopRequested) clock.SleepMs(100);
        return;
    }
    state = 1;
    while (!stopRequested) {
        clock.SleepMs(kAcceptPauseMs);
        fprintf(stderr, "Server waiting connection\n");
        int conn = -1;
        // Accept in short slices so that a stop request is seen at once.
        while (!stopRequested && conn < 0) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        }
        // The inner loop ends without a connection only on a stop request, so this leads straight
        // out of the outer loop.
        if (conn < 0) continue;
        if (stopRequested) {
            close(conn);
            break;
        }
        // The budget runs from the accept, and a connection is counted only once it runs.
        const std::uint32_t acceptTick = clock.Tick();
        ++connections;
        pool.Serve(
            conn,
            [this, acceptTick](int fd) {
                ReadConnection(fd, acceptTick);
                fprintf(stderr, "Waiting for new socket\n");
            },
            [this] {
                --connections;
                fprintf(stderr, "Server %s busy: connection refused (%zu read at once)\n", config.peer.c_str(),
                        kMaxConnections);
            });
    }
    close(fd);
}

// With 20 bytes and a 10 ms pause per round, the 2000 ms budget allows about 200 rounds, so
// roughly 4000 bytes is the longest message that can complete.
void MessageListener::ReadConnection(int conn, std::uint32_t start)
{
    fprintf(stderr, "Detected message from %s....\n", config.peer.c_str());
    std::string bytes;
    for (;;) {
        if (stopRequested) return;
        char piece[kPieceBytes];
        // Stays -1 when nothing has arrived yet; 0 means the peer has closed, which ends the
        // reading below.
        ssize_t n = -1;
        pollfd p{conn, POLLIN, 0};
        if (poll(&p, 1, 1) > 0) n = recv(conn, piece, sizeof piece, MSG_DONTWAIT);
        if (n > 0) bytes.append(piece, static_cast<size_t>(n));
        bool done = false;
        // Tested before the budget, so a message completed in the last round is still delivered.
        if (config.complete(bytes)) {
            fprintf(stderr, "Message received from %s\n", config.peer.c_str());
            std::lock_guard<std::mutex> lock(deliverMutex);
            config.deliver(bytes);
            ++delivered;
            done = true;
        }
        if (TickElapsed(start, clock.Tick()) > kBudgetMs || n == 0) {
            fprintf(stderr, "%s\n", ConsoleText(bytes).c_str());
            done = true;
        }
        if (done) return;
        clock.SleepMs(kPauseMs);
    }
}
