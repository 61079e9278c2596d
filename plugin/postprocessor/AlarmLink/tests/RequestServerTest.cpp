// The request server over loopback: a request is what the peer sent before closing; a peer
// that never closes is dropped at the limit and the next one is served.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "PeerProcess.h"
#include "RequestServer.h"
#include "SlowFirstReading.h"

using namespace alarmlink;

namespace {

// Time moves only when a case adds to now. SleepMs waits a real millisecond without moving it, so
// server loops neither spin nor run into a limit by themselves. The value is atomic because the
// case changes it while server threads read it.
class HeldClock : public Clock {
public:
    std::uint32_t Tick() override { return now.load(); }
    void SleepMs(unsigned) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    std::atomic<std::uint32_t> now{1000};
};

// Collects what the server hands over. The handler runs on the server's threads and keeps a
// pointer to this object, so each case declares it before the server and it is destroyed after it.
struct Requests {
    std::mutex mutex;
    std::vector<std::string> got;
    RequestServer::Handler Handler()
    {
        return [this](const std::string& r) {
            std::lock_guard<std::mutex> lock(mutex);
            got.push_back(r);
        };
    }
    // Returns a copy made under the lock, so a case can index or sort it while the server is still
    // adding requests.
    std::vector<std::string> All()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return got;
    }
};

// Gives -1 when the connection is refused, which a case also uses to show that the port is closed.
// Otherwise the caller owns the descriptor, and keeping it open holds the request unfinished.
int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Send(int port, const std::string& text)
{
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    close(fd);
}

} // namespace

TEST(AlarmLinkServer, ARequestIsWhatCameBeforeTheClose)
{
    const int port = camtest::FreePort();
    Requests r;
    RequestServer server(port, r.Handler());
    server.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Listening(); }));
    // Sent without a final line break; the server adds one, so "speed=1" arrives as "speed=1\n".
    Send(port, "VEHICLE\nspeed=1");
    std::string big(3000, 'x');   // several receives
    Send(port, "BIG\n" + big);
    ASSERT_TRUE(camtest::WaitFor([&] { return r.All().size() == 2; }));
    // Connections are received side by side: either may be handled first.
    std::vector<std::string> got = r.All();
    // Sorting makes the order fixed, as "BIG" comes before "VEHICLE".
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0], "BIG\n" + big + "\n");
    EXPECT_EQ(got[1], "VEHICLE\nspeed=1\n");
    server.Stop();
    EXPECT_FALSE(server.Listening());
    EXPECT_LT(Connect(port), 0);   // the port is closed
}

// The held peer no longer keeps the next one waiting: that one is served at once, and the
// held one is dropped at its limit.
TEST(AlarmLinkServer, APeerThatNeverClosesIsDroppedAtTheLimitAndTheNextServedMeanwhile)
{
    const int port = camtest::FreePort();
    Requests r;
    // A connection counted before its limit's start were read would miss the moves below.
    SlowFirstReading<HeldClock> clock;
    RequestServer server(port, r.Handler(), clock);
    server.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Listening(); }));
    const int held = Connect(port);
    ASSERT_GE(held, 0);
    // The line is complete, yet it is no request until the peer closes.
    ASSERT_EQ(send(held, "GATE\n", 5, MSG_NOSIGNAL), 5);
    // The connection has to be taken before the clock moves, or its limit would be counted from a
    // later time.
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Accepted() == 1; }));
    Send(port, "NEXT\n");
    ASSERT_TRUE(camtest::WaitFor([&] { return r.All().size() == 1; })) << "the next one waited behind the held one";
    // The server adds its line break even when the text already ends with one, hence two.
    EXPECT_EQ(r.All()[0], "NEXT\n\n");
    // One millisecond short of the limit, the held peer must still be connected.
    clock.now += RequestServer::kConnectionLimitMs - 1;
    // Real time for the server to drop the peer too early, if it were going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(server.Dropped(), 0);
    // The limit is now reached exactly, and that is enough for the drop.
    clock.now += 1;
    EXPECT_TRUE(camtest::WaitFor([&] { return server.Dropped() == 1; }));
    // The dropped peer's "GATE" line is not handed over as a request.
    EXPECT_EQ(r.All().size(), 1u);
    char c;
    EXPECT_EQ(recv(held, &c, 1, 0), 0);   // closed by the server, nothing sent
    close(held);
    server.Stop();
}

// Twenty peers that connect and say nothing (the clock stands still: none reaches its
// limit) do not keep a sensor's request waiting; past the cap new peers are closed at once
// and counted.
TEST(AlarmLinkServer, SilentPeersNeitherStarveARequestNorPassTheCap)
{
    const int port = camtest::FreePort();
    Requests r;
    SlowFirstReading<HeldClock> clock;
    RequestServer server(port, r.Handler(), clock);
    server.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Listening(); }));
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(Connect(port));
        ASSERT_GE(silent.back(), 0);
    }
    // All twenty must be held by the server before the request is sent, or it might not meet them
    // at all.
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Accepted() == 20; }));
    Send(port, "VEHICLE\nspeed=1");
    ASSERT_TRUE(camtest::WaitFor([&] { return r.All().size() == 1; })) << "the request waited behind silent peers";
    while (silent.size() < RequestServer::kMaxConnections) silent.push_back(Connect(port));
    // Accepted is a running total: the connection that brought the vehicle request is long closed
    // but still counts, hence the one more than the cap.
    ASSERT_TRUE(camtest::WaitFor(
        [&] { return server.Accepted() == static_cast<int>(RequestServer::kMaxConnections) + 1; }));
    for (int i = 0; i < 2; ++i) {
        const int fd = Connect(port);
        // Connecting succeeds even past the cap, because the system completes the handshake before
        // the server decides. The refusal shows only as the close that follows.
        ASSERT_GE(fd, 0);
        pollfd p{fd, POLLIN, 0};
        // Limits the wait to 30 seconds; without it, a server that kept the peer would leave recv
        // blocked for good.
        ASSERT_EQ(poll(&p, 1, 30000), 1);
        char c;
        EXPECT_EQ(recv(fd, &c, 1, 0), 0) << "past the cap: closed at once";
        close(fd);
    }
    EXPECT_TRUE(camtest::WaitFor([&] { return server.Refused() == 2u; }));
    // All held peers have the same start time, so one move of the clock ends them together. The
    // two refused ones are not among the dropped.
    clock.now += RequestServer::kConnectionLimitMs;
    EXPECT_TRUE(camtest::WaitFor([&] { return server.Dropped() == static_cast<int>(RequestServer::kMaxConnections); }));
    for (int fd : silent) close(fd);
    server.Stop();
}

// A peer's bytes reach the console with their control characters escaped.
TEST(AlarmLinkServer, ReceivedBytesArePrintedEscaped)
{
    const int port = camtest::FreePort();
    Requests r;
    RequestServer server(port, r.Handler());
    server.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Listening(); }));
    // Starts once the server listens, so the capture covers the request and the stop.
    testing::internal::CaptureStderr();
    Send(port, "GATE\x1b[2J\rforged");
    ASSERT_TRUE(camtest::WaitFor([&] { return r.All().size() == 1; }));
    // The server is stopped before the captured text is taken, so that its threads are no longer
    // printing.
    server.Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    // The escape byte 0x1B shows as the four characters \x1B and the carriage return as \x0D,
    // while printable characters stay as they are.
    EXPECT_NE(err.find("Received AlarmLink Request: GATE\\x1B[2J\\x0Dforged\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.All()[0], "GATE\x1b[2J\rforged\n") << "the request itself is unchanged";
}

TEST(AlarmLinkServer, MoreThan64KiBIsDropped)
{
    const int port = camtest::FreePort();
    Requests r;
    RequestServer server(port, r.Handler());
    server.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Listening(); }));
    const int fd = Connect(port);
    const std::string chunk(8192, 'a');
    size_t sent = 0;
    // Eight chunks of 8192 bytes are exactly 64 KiB; the loop goes on at equality, so a ninth
    // takes the request over the limit.
    while (sent <= RequestServer::kMaxRequestBytes) {
        const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        // The server may close while chunks are still being sent, so a failed send ends the loop
        // without failing the case.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    close(fd);
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Dropped() == 1; }));
    // A normal request afterwards shows that the drop ended only that connection and not the
    // server.
    Send(port, "ACPING");
    ASSERT_TRUE(camtest::WaitFor([&] { return r.All().size() == 1; }));
    EXPECT_EQ(r.All()[0], "ACPING\n");
    server.Stop();
}

TEST(AlarmLinkServer, StopDuringAHeldConnectionReturnsAtOnce)
{
    const int port = camtest::FreePort();
    Requests r;
    RequestServer server(port, r.Handler());
    server.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Listening(); }));
    const int held = Connect(port);
    // Without this wait Stop could run before the server had taken the connection, and nothing
    // would be tested.
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Accepted() == 1; }));
    const auto t0 = std::chrono::steady_clock::now();
    server.Stop();
    // The peer never closes, so Stop has to break off the waiting receive and not wait for it to
    // end.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    close(held);
    EXPECT_TRUE(r.All().empty());
}

TEST(AlarmLinkServer, ABusyPortIsTriedAgainUntilStopped)
{
    const int port = camtest::FreePort();
    const int busy = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    // Bound to every local address, so the server cannot get the port on any of them.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    // Starts at 0 and is not moved by the case, so the time read below comes from the server's own
    // waits between tries.
    ManualClock clock(0);
    Requests r;
    RequestServer server(port, r.Handler(), clock);
    server.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return clock.Tick() >= 30000; }));   // three 10-s waits
    EXPECT_FALSE(server.Listening());
    // Freeing the port is all the server needs: its next try succeeds without another Start.
    close(busy);
    ASSERT_TRUE(camtest::WaitFor([&] { return server.Listening(); }));
    server.Stop();
}
