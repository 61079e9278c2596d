// The one-message listener against loopback clients: completion, pacing on the clock,
// one message per connection, bytes kept whole, stop and a port that cannot be opened.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "MessageListener.h"
#include "PeerProcess.h"
#include "PushTestSupport.h"
#include "PushedReadMessages.h"

namespace {

// Moves by the pauses as ManualClock does, but each pause before an accept waits until the
// test lets a connection in: the client's bytes are then all there before the first round
// reads, however late the client got to send them.
class AcceptGateClock : public ManualClock {
public:
    using ManualClock::ManualClock;
    void SleepMs(unsigned ms) override
    {
        if (ms == MessageListener::kAcceptPauseMs) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return open_ || permits_ > 0; });
            if (!open_) --permits_;
        }
        ManualClock::SleepMs(ms);
    }
    void LetOneIn()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++permits_;
        wake_.notify_all();
    }
    // Every later pause passes at once (before a stop).
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    int permits_ = 0;
    bool open_ = false;
};

class ListenerTest : public ::testing::Test {
protected:
    std::unique_ptr<MessageListener> Start(Clock& clock) { return Start(clock, camtest::FreePort()); }
    std::unique_ptr<MessageListener> Start(Clock& clock, int port)
    {
        this->port = port;
        MessageListener::Config c;
        c.port = this->port;
        c.peer = "VEGA";
        c.complete = VegaMessageComplete;
        c.deliver = [this](const std::string& b) { got.Add(b); };
        auto l = std::make_unique<MessageListener>(std::move(c), clock);
        l->Run();
        return l;
    }
    int port = 0;
    Deliveries got;
};

const std::string kMessage = "<root><PLATE_STRING>AB123CD</PLATE_STRING></root>";

TEST_F(ListenerTest, ACompleteMessageClosedInTheSameRoundIsDeliveredOnce)
{
    HeldClock clock;
    auto l = Start(clock);
    ASSERT_TRUE(l->WaitListening());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Push(port, kMessage));
    ASSERT_TRUE(WaitUntil([&] { return got.Count() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return l->Connections() == 1; }));
    l->Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got.All()[0], kMessage);
    EXPECT_NE(err.find("Detected message from VEGA....\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Message received from VEGA\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Waiting for new socket\n"), std::string::npos) << err;
}

TEST_F(ListenerTest, PiecesCompleteWithinTheBudgetAndSilenceIsClosedAfterIt)
{
    HeldClock clock;
    auto l = Start(clock);
    ASSERT_TRUE(l->WaitListening());
    // Pieces up to exactly 2000 ms after the accept still complete.
    {
        const int fd = ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WaitUntil([&] { return l->Connections() == 1; }));
        ASSERT_TRUE(SendAll(fd, kMessage.substr(0, 17)));
        clock.Advance(1200);
        ASSERT_TRUE(SendAll(fd, kMessage.substr(17, 20)));
        clock.Advance(800);
        ASSERT_TRUE(SendAll(fd, kMessage.substr(37)));
        EXPECT_TRUE(WaitClosedByPeer(fd));
        close(fd);
        ASSERT_TRUE(WaitUntil([&] { return got.Count() == 1; }));
        EXPECT_EQ(got.All()[0], kMessage);
    }
    // A silent connection is closed once more than 2000 ms have passed, with an empty line.
    {
        testing::internal::CaptureStderr();
        const int fd = ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WaitUntil([&] { return l->Connections() == 2; }));
        clock.Advance(2001);
        EXPECT_TRUE(WaitClosedByPeer(fd));
        close(fd);
        // A late message on a new connection is read (the listener is back in accept).
        ASSERT_TRUE(Push(port, kMessage));
        ASSERT_TRUE(WaitUntil([&] { return got.Count() == 2; }));
        l->Stop();
        const std::string err = testing::internal::GetCapturedStderr();
        // Connections are read beside the accepts: the listener's own lines may come between.
        EXPECT_NE(err.find("Detected message from VEGA....\n"), std::string::npos) << err;
        EXPECT_NE(err.find("\n\nWaiting for new socket\n"), std::string::npos) << err;
    }
}

TEST_F(ListenerTest, TableOfClientScripts)
{
    struct Script {
        const char* what;
        std::vector<std::string> connections;   // one entry per connection, each closed after
        std::vector<std::string> delivered;
    };
    const std::string big(4200, 'x');
    const std::vector<Script> scripts = {
        {"a second message on the connection is ignored",
         {kMessage + "<root><PLATE_STRING>ZZ</PLATE_STRING></root>"}, {"first"}},
        {"a message split over two connections never completes",
         {kMessage.substr(0, 30), kMessage.substr(30)}, {}},
        {"\"</root>\" before \"<root>\" does not complete", {"</root>" + kMessage}, {}},
        {"\"<root>\" inside a value and a later end", {"<PLATE_STRING><root></PLATE_STRING></root>"}, {"first"}},
    };
    HeldClock clock;
    auto l = Start(clock);
    ASSERT_TRUE(l->WaitListening());
    unsigned connections = 0;
    for (const Script& s : scripts) {
        const size_t before = got.Count();
        for (const std::string& c : s.connections) {
            const int fd = ConnectLoopback(port);
            ASSERT_GE(fd, 0) << s.what;
            ASSERT_TRUE(SendAll(fd, c)) << s.what;
            shutdown(fd, SHUT_WR);
            EXPECT_TRUE(WaitClosedByPeer(fd)) << s.what;   // closed by the listener after the message or EOF
            close(fd);
            ++connections;
            ASSERT_TRUE(WaitUntil([&] { return l->Connections() == connections; })) << s.what;
        }
        const std::vector<std::string> all = got.All();
        ASSERT_EQ(all.size() - before, s.delivered.size()) << s.what;
        if (!s.delivered.empty()) {
            EXPECT_TRUE(VegaMessageComplete(all.back())) << s.what;
            EXPECT_EQ(ParseVegaMessage(all.back()).text[kVegaPlate]->find("ZZ"), std::string::npos) << s.what;
        }
    }
    l->Stop();
}

// Silent peers hold connections open (the clock stands still, so none reaches its budget):
// a camera's read on another connection is still delivered, and connections past the cap
// are closed at once and counted, until the silent ones are closed at their budget.
TEST_F(ListenerTest, SilentPeersNeitherStarveAReadNorPassTheCap)
{
    HeldClock clock;
    auto l = Start(clock);
    ASSERT_TRUE(l->WaitListening());
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(ConnectLoopback(port));
        ASSERT_GE(silent.back(), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return l->Connections() == 20; }));
    ASSERT_TRUE(Push(port, kMessage));
    ASSERT_TRUE(WaitUntil([&] { return got.Count() == 1; })) << "the read waited behind silent peers";
    while (silent.size() < MessageListener::kMaxConnections) silent.push_back(ConnectLoopback(port));
    ASSERT_TRUE(WaitUntil([&] { return l->Connections() == 20 + 1 + MessageListener::kMaxConnections - 20; }));
    // The read's connection has ended: the cap is all silent ones now.
    const int over[] = {ConnectLoopback(port), ConnectLoopback(port)};
    for (int fd : over) {
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(WaitClosedByPeer(fd)) << "past the cap: closed at once";
        close(fd);
    }
    EXPECT_TRUE(WaitUntil([&] { return l->Refused() == 2; }));
    clock.Advance(MessageListener::kBudgetMs + 1);
    for (int fd : silent) {
        EXPECT_TRUE(WaitClosedByPeer(fd));
        close(fd);
    }
    ASSERT_TRUE(Push(port, kMessage));
    EXPECT_TRUE(WaitUntil([&] { return got.Count() == 2; }));
    l->Stop();
}

TEST_F(ListenerTest, TwentyBytesARoundTenMillisecondsApartBoundTheMessageSize)
{
    // The clock moves by the pauses: 2000 ms hold about 200 rounds of 20 bytes. (Rounds before
    // the bytes came would count too: each message is sent before it may be accepted.)
    AcceptGateClock clock(5000);
    auto l = Start(clock);
    // Opened before the listener is stopped, however the case ends.
    const struct Opener {
        AcceptGateClock& clock;
        ~Opener() { clock.Open(); }
    } opener{clock};
    ASSERT_TRUE(l->WaitListening());
    const std::string fits = "<root><PLATE_STRING>OK</PLATE_STRING>" + std::string(2900, ' ') + "</root>";
    const std::string tooLong = "<root><PLATE_STRING>NO</PLATE_STRING>" + std::string(4200, ' ') + "</root>";
    for (const std::string& m : {tooLong, fits}) {
        const int fd = ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        const bool sent = SendAll(fd, m);
        clock.LetOneIn();
        ASSERT_TRUE(sent);
        EXPECT_TRUE(WaitClosedByPeer(fd));
        close(fd);
    }
    clock.Open();
    l->Stop();
    const std::vector<std::string> all = got.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(*ParseVegaMessage(all[0]).text[kVegaPlate], "OK");
}

TEST_F(ListenerTest, CharactersSplitBetweenPiecesSurviveAtEveryOffset)
{
    HeldClock clock;
    auto l = Start(clock);
    ASSERT_TRUE(l->WaitListening());
    const std::string plate = "A\xC3\x89\xE2\x82\xAC" "1";   // A, E acute (2 bytes), euro sign (3 bytes), 1
    for (int pad = 0; pad < MessageListener::kPieceBytes; ++pad) {
        const std::string m = "<root>" + std::string(static_cast<size_t>(pad), ' ') + "<PLATE_STRING>" + plate +
                              "</PLATE_STRING></root>";
        ASSERT_TRUE(Push(port, m));
        ASSERT_TRUE(WaitUntil([&] { return got.Count() == static_cast<size_t>(pad) + 1; })) << pad;
        EXPECT_EQ(got.All().back(), m) << pad;
    }
    l->Stop();
}

TEST_F(ListenerTest, StopDuringASilentConnectionFreesThePortAtOnce)
{
    HeldClock clock;   // never moves: only the stop can end the connection
    auto l = Start(clock);
    ASSERT_TRUE(l->WaitListening());
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitUntil([&] { return l->Connections() == 1; }));
    l->Stop();
    EXPECT_TRUE(WaitClosedByPeer(fd));
    close(fd);
    EXPECT_EQ(got.Count(), 0u);
    auto again = Start(clock, port);
    EXPECT_TRUE(again->WaitListening()) << "port " << port << " not free after the stop";
    again->Stop();
}

TEST_F(ListenerTest, APortThatCannotBeOpenedIsPrintedOnceAndNeverRetried)
{
    HeldClock clock;
    int taken = 0;
    const int holder = camtest::ListenOnLoopback(&taken);
    ASSERT_GE(holder, 0);
    for (int p : {taken, 70000, 0, -1}) {
        testing::internal::CaptureStderr();
        auto l = Start(clock, p);
        this->port = p;
        EXPECT_FALSE(l->WaitListening()) << p;
        clock.Advance(10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        l->Stop();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "SERVERSOCKET: Cannot open socket port: " + std::to_string(p);
        const size_t at = err.find(line);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "retried: " << err;
    }
    close(holder);
}

} // namespace
