#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "NetVideo.h"
#include "PeerProcess.h"
#include "RtspPeers.h"
#include "platform/Tick.h"

// GStreamer and GLib keep some one-time allocations for the life of the process.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libgobject-2.0.so\nleak:libgstrtspserver-1.0.so\n";
}

using namespace std::chrono_literals;
using camtest::WaitFor;
using rtsptest::Probe;
using rtsptest::Pusher;
using rtsptest::RawClient;

namespace {
std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    return px;
}

// DESCRIBE, SETUP with the data interleaved on the connection, PLAY: true when all were answered.
bool PlayOverTcp(RawClient& c, const std::string& url)
{
    return c.Request("DESCRIBE", url, "Accept: application/sdp\r\n").status == 200 &&
           c.Request("SETUP", url + "/stream=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n").status == 200 &&
           c.Request("PLAY", url).status == 200;
}

RtspSettings Loopback(int port = 0, int retryMs = 60000)
{
    RtspSettings s;
    s.address = "127.0.0.1";
    s.port = port;
    s.retryMs = retryMs;
    return s;
}

// RTP timestamp of the RTP-Info answer to a PLAY (the stream's position when it began).
bool PlayRtpTime(const RawClient::Reply& r, uint32_t& rtptime)
{
    const size_t at = r.headers.find("rtptime=");
    if (at == std::string::npos) return false;
    rtptime = static_cast<uint32_t>(std::strtoul(r.headers.c_str() + at + 8, nullptr, 10));
    return true;
}

class RtspServer : public testing::Test {
protected:
    void SetUp() override { Start(Loopback()); }
    // A server whose pictures are stamped by the test's clock instead of the media's running time.
    void StartStamped(Clock& stamps)
    {
        net->RemoveAllLiveStreams();
        net->StopRtspServer();
        RtspSettings s = Loopback();
        s.stampClock = &stamps;
        Start(s);
    }
    void Start(const RtspSettings& settings)
    {
        net = std::make_unique<NetVideo>(settings);
        net->StartRtspServer();
        ASSERT_TRUE(WaitFor([&] { return net->RtspServerRunning(); }));
        port = net->RtspPort();
        ASSERT_GT(port, 0);
    }
    void TearDown() override
    {
        if (!net) return;
        net->RemoveAllLiveStreams();
        net->StopRtspServer();
    }
    std::unique_ptr<NetVideo> net;
    int port = 0;
    rtsptest::TempDir tmp;
};
}

TEST_F(RtspServer, ProbesSeeH264AtThePushedSizeOverEitherTransport)
{
    net->AddLiveStream("Lane", 400000);
    Pusher p(*net, "Lane", 320, 240, Solid(320, 240, 255, 0, 0));
    EXPECT_EQ("h264,320,240", Probe(port, "/Lane", tmp.path, "tcp"));
    EXPECT_EQ("h264,320,240", Probe(port, "/Lane", tmp.path, "udp"));
}

TEST_F(RtspServer, ANameWithASpacePlaysAtItsEncodedPath)
{
    net->AddLiveStream("Gate 1", 400000);
    Pusher p(*net, "Gate 1", 176, 144, Solid(176, 144, 0, 0, 255));
    EXPECT_EQ("h264,176,144", Probe(port, "/Gate%201", tmp.path));
}

TEST_F(RtspServer, AnUnknownNameIsNotFound)
{
    net->AddLiveStream("Lane", 400000);
    RawClient c(port);
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(404, c.Request("DESCRIBE", rtsptest::Url(port, "/Nobody"), "Accept: application/sdp\r\n").status);
    EXPECT_EQ(404, c.Request("DESCRIBE", rtsptest::Url(port, "/lane"), "Accept: application/sdp\r\n").status);
}

TEST_F(RtspServer, ARecordingAtTenPicturesASecondKeepsThemAll)
{
    // The pictures are a tenth of a second apart on the test's clock, which moves only when a
    // picture was encoded: what the recorder keeps depends on the stamps, not on this machine's
    // speed (pushes while nobody plays yet leave no gap).
    ManualClock stamps(1000);
    StartStamped(stamps);
    net->AddLiveStream("Lane", 400000);
    const std::vector<uint8_t> green = Solid(320, 240, 0, 255, 0);
    const std::string file = tmp.path + "/rec.mkv";
    rtsptest::Peer recorder({"ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", rtsptest::Url(port, "/Lane"),
                             "-t", "5", "-c", "copy", "-y", file},
                            tmp.path + "/rec.txt");
    int status = -1;
    // A push every tenth of a second or more of real time, so the stamps never run ahead of
    // the server's own clock; at most a few minutes of pushes.
    for (int i = 0; i < 3000 && (status = recorder.Wait(100ms)) == -1; ++i) {
        const long before = net->PicturesEncoded();
        net->SetLiveStreamSize("Lane", 320, 240);
        net->PushLiveFrame("Lane", green.data(), 320, 240);
        if (net->PicturesEncoded() > before) stamps.Advance(100);
    }
    ASSERT_EQ(0, status) << "the recorder did not end after 5 s of stream";
    // 5 s at 10 pictures a second, give or take the stand-in picture of the description and
    // where the recorder cuts.
    const int frames = rtsptest::CountFrames(file, tmp.path);
    EXPECT_GE(frames, 49);
    EXPECT_LE(frames, 51);
}

TEST_F(RtspServer, RtpStampsRiseWithThePictures)
{
    net->AddLiveStream("Lane", 400000);
    Pusher p(*net, "Lane", 160, 120, Solid(160, 120, 90, 90, 9));
    RawClient c(port);
    const std::string url = rtsptest::Url(port, "/Lane");
    ASSERT_EQ(200, c.Request("DESCRIBE", url, "Accept: application/sdp\r\n").status);
    ASSERT_EQ(200, c.Request("SETUP", url + "/stream=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n").status);
    ASSERT_EQ(200, c.Request("PLAY", url).status);
    c.Drain(60s, [&] { return c.pictureStamps.size() >= 8; });
    ASSERT_GE(c.pictureStamps.size(), 8u);
    for (size_t i = 1; i < c.pictureStamps.size(); ++i) {
        const int32_t step = static_cast<int32_t>(c.pictureStamps[i] - c.pictureStamps[i - 1]);
        EXPECT_GT(step, 0) << "picture " << i;
        EXPECT_LT(step, 90000) << "picture " << i;   // 90 kHz: under a second apart
    }
}

TEST_F(RtspServer, ATcpAndAUdpClientShareOneEncoder)
{
    net->AddLiveStream("Lane", 400000);
    Pusher p(*net, "Lane", 320, 240, Solid(320, 240, 255, 255, 255));
    const std::string a = tmp.path + "/tcp.mkv", b = tmp.path + "/udp.mkv";
    rtsptest::Peer tcp({"ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", rtsptest::Url(port, "/Lane"),
                        "-frames:v", "40", "-c", "copy", "-y", a},
                       tmp.path + "/tcp.txt");
    rtsptest::Peer udp({"ffmpeg", "-v", "error", "-rtsp_transport", "udp", "-i", rtsptest::Url(port, "/Lane"),
                        "-frames:v", "40", "-c", "copy", "-y", b},
                       tmp.path + "/udp.txt");
    const long pushesBefore = p.pushes.load();
    EXPECT_EQ(0, tcp.Wait(60s));
    EXPECT_EQ(0, udp.Wait(60s));
    const long pushed = p.pushes.load() - pushesBefore;
    // 40 each (a lost UDP packet may cost one), none if a client were left out.
    EXPECT_GE(rtsptest::CountFrames(a, tmp.path), 30);
    EXPECT_GE(rtsptest::CountFrames(b, tmp.path), 30);
    EXPECT_EQ(1, net->SourcesCreated());
    // One encoding per picture (plus the few grey ones before the first), not one per client.
    EXPECT_LE(net->PicturesEncoded(), pushed + 15);
}

TEST_F(RtspServer, NothingIsEncodedWhileNobodyPlaysOrDuringPause)
{
    net->AddLiveStream("Lane", 400000);
    {
        Pusher idle(*net, "Lane", 160, 120, Solid(160, 120, 9, 9, 9), 10ms);
        ASSERT_TRUE(WaitFor([&] { return idle.pushes > 30; }));
    }
    EXPECT_EQ(0, net->PicturesEncoded());

    RawClient c(port);
    const std::string url = rtsptest::Url(port, "/Lane");
    ASSERT_EQ(200, c.Request("DESCRIBE", url, "Accept: application/sdp\r\n").status);
    ASSERT_EQ(200, c.Request("SETUP", url + "/stream=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n").status);
    Pusher p(*net, "Lane", 160, 120, Solid(160, 120, 9, 9, 9), 10ms);
    ASSERT_EQ(200, c.Request("PLAY", url).status);
    const long playing = net->PicturesEncoded();
    c.Drain(60s, [&] { return net->PicturesEncoded() > playing; });
    EXPECT_GT(net->PicturesEncoded(), playing);
    ASSERT_EQ(200, c.Request("PAUSE", url).status);
    // The pause takes the transport out before it is answered, but a push that began before
    // may still be encoding. The push after it began after the answer: once that one is done,
    // the count may not move again.
    const long pausedAt = p.pushes.load();
    ASSERT_TRUE(WaitFor([&] { return p.pushes > pausedAt + 1; }));
    const long paused = net->PicturesEncoded();
    ASSERT_TRUE(WaitFor([&] { return p.pushes > pausedAt + 21; }));
    EXPECT_EQ(paused, net->PicturesEncoded());
    ASSERT_EQ(200, c.Request("PLAY", url).status);
    const size_t bytes = c.rtpBytes;
    c.Drain(60s, [&] { return net->PicturesEncoded() > paused && c.rtpBytes > bytes; });
    EXPECT_GT(net->PicturesEncoded(), paused);
    EXPECT_GT(c.rtpBytes, bytes);
}

TEST_F(RtspServer, ADescriptionBeforeTheFirstPictureIsAnsweredWhileAnotherClientPlays)
{
    net->AddLiveStream("Busy", 400000);
    net->AddLiveStream("Idle", 400000);
    net->SetLiveStreamSize("Idle", 352, 288);
    Pusher p(*net, "Busy", 320, 240, Solid(320, 240, 255, 0, 0));
    rtsptest::Peer viewer({"ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", rtsptest::Url(port, "/Busy"),
                           "-f", "null", "-"},
                          tmp.path + "/viewer.txt");
    RawClient c(port);
    const auto t0 = std::chrono::steady_clock::now();
    const RawClient::Reply r = c.Request("DESCRIBE", rtsptest::Url(port, "/Idle"), "Accept: application/sdp\r\n");
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(200, r.status);
    EXPECT_NE(std::string::npos, r.body.find("H264"));
    EXPECT_NE(std::string::npos, r.body.find("sprop-parameter-sets"));
    // Without pictures the server would wait 20 s, then refuse; the grey picture answers well
    // before, even on a slow machine.
    EXPECT_LT(took, 20s);
    // The idle stream's stand-in picture has the stream's size.
    EXPECT_EQ("h264,352,288", Probe(port, "/Idle", tmp.path));
}

TEST_F(RtspServer, RemovingAPlayedStreamEndsItsClientThenReAddingPlaysAgain)
{
    net->AddLiveStream("Lane", 400000);
    Pusher p(*net, "Lane", 320, 240, Solid(320, 240, 0, 255, 0));
    rtsptest::Peer viewer({"ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", rtsptest::Url(port, "/Lane"),
                           "-f", "null", "-"},
                          tmp.path + "/viewer.txt");
    ASSERT_TRUE(WaitFor([&] { return net->PicturesEncoded() > 10; }, 30s));
    net->RemoveLiveStream("Lane");
    EXPECT_EQ(0, net->HasLiveStream("Lane"));
    EXPECT_NE(-1, viewer.Wait(30s)) << "the viewer kept playing a removed stream";
    RawClient c(port);
    EXPECT_EQ(404, c.Request("DESCRIBE", rtsptest::Url(port, "/Lane"), "Accept: application/sdp\r\n").status);
    net->AddLiveStream("Lane", 400000);
    EXPECT_EQ("h264,320,240", Probe(port, "/Lane", tmp.path));
}

TEST_F(RtspServer, AnotherPictureWidthRestartsTheEncoderOnce)
{
    net->AddLiveStream("Lane", 400000);
    net->SetLiveStreamSize("Lane", 320, 240);
    RawClient c(port);
    const std::string url = rtsptest::Url(port, "/Lane");
    ASSERT_EQ(200, c.Request("DESCRIBE", url, "Accept: application/sdp\r\n").status);
    ASSERT_EQ(200, c.Request("SETUP", url + "/stream=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n").status);
    ASSERT_EQ(200, c.Request("PLAY", url).status);
    const std::vector<uint8_t> a = Solid(320, 240, 1, 2, 3), b = Solid(336, 240, 1, 2, 3);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) net->PushLiveFrame("Lane", a.data(), 320, 240);
    for (int i = 0; i < 5; ++i) net->PushLiveFrame("Lane", b.data(), 336, 240);
    const std::string err = testing::internal::GetCapturedStderr();
    size_t restarts = 0;
    for (size_t at = err.find("Restart avcodec\n"); at != std::string::npos; at = err.find("Restart avcodec\n", at + 1))
        ++restarts;
    EXPECT_EQ(1u, restarts) << err;
}

TEST_F(RtspServer, AStalledViewerSlowsNeitherThePusherNorTheOtherViewer)
{
    // Pictures 20 ms apart on the test's clock, each pushed once the other viewer has the one
    // before. The server drops a stalled viewer only once its queue spans 10 s of stamps, so a
    // viewer holding the stream up would hold it for good: a push that never returns, or a
    // picture that never reaches the other viewer. Nothing here depends on real time but the
    // limits that turn such a hang into a failure.
    ManualClock stamps(1000);
    StartStamped(stamps);
    net->AddLiveStream("Lane", 4000000);
    net->SetLiveStreamSize("Lane", 320, 240);
    // Noise keeps the pictures big, so the stalled viewer's queue fills.
    std::vector<uint8_t> noise(320 * 240 * 3);
    unsigned seed = 7;
    for (uint8_t& v : noise) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string url = rtsptest::Url(port, "/Lane");
    // The stalled viewer plays over its connection and then reads nothing more; its small
    // receive buffer fills at once.
    RawClient stalled(port, 4096), other(port);
    ASSERT_TRUE(PlayOverTcp(stalled, url));
    ASSERT_EQ(200, other.Request("DESCRIBE", url, "Accept: application/sdp\r\n").status);
    ASSERT_EQ(200,
              other.Request("SETUP", url + "/stream=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n").status);
    const RawClient::Reply play = other.Request("PLAY", url);
    ASSERT_EQ(200, play.status);
    uint32_t start = 0;
    ASSERT_TRUE(PlayRtpTime(play, start)) << play.headers;

    // The pushed pictures come a second or more after the stand-in grey ones of the
    // description, which may still reach the other viewer first. Picture k of the pushes is
    // the one stamped 20 ms (1800 ticks at 90 kHz) times k after the first.
    stamps.Advance(1000);
    auto pushedSeen = [&] {
        size_t seen = 0;
        bool first = false;
        uint32_t base = 0;
        for (uint32_t t : other.pictureStamps) {
            if (static_cast<int32_t>(t - start) < 45000) continue;
            if (!first) {
                first = true;
                base = t;
            }
            if (t - base == 1800u * seen) ++seen;
        }
        return seen;
    };
    constexpr int kPictures = 400;   // well past the stalled viewer's socket and server queues
    for (int i = 0; i < kPictures; ++i) {
        auto push = std::async(std::launch::async, [&] {
            net->SetLiveStreamSize("Lane", 320, 240);
            net->PushLiveFrame("Lane", noise.data(), 320, 240);
        });
        ASSERT_EQ(std::future_status::ready, push.wait_for(60s)) << "push " << i << " waited on the stalled viewer";
        stamps.Advance(20);
        other.Drain(60s, [&] { return pushedSeen() > static_cast<size_t>(i); });
        ASSERT_EQ(static_cast<size_t>(i + 1), pushedSeen()) << "picture " << i << " never reached the other viewer";
    }
}

TEST_F(RtspServer, StoppingClosesEveryClientAStalledOneTooAndLetsGoOfEveryMedia)
{
    net->AddLiveStream("Lane", 4000000);
    net->AddLiveStream("Idle", 400000);
    net->SetLiveStreamSize("Idle", 176, 144);
    std::vector<uint8_t> noise(640 * 480 * 3);
    unsigned seed = 11;
    for (uint8_t& v : noise) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    auto pusher = std::make_unique<Pusher>(*net, "Lane", 640, 480, noise, 20ms);
    rtsptest::Peer stalled({"ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", rtsptest::Url(port, "/Lane"),
                            "-f", "null", "-"},
                           tmp.path + "/stalled.txt");
    rtsptest::Peer udp({"ffmpeg", "-v", "error", "-rtsp_transport", "udp", "-i", rtsptest::Url(port, "/Lane"), "-f",
                        "null", "-"},
                       tmp.path + "/udp.txt");
    // A client that plays over its connection but stops reading, and one that only asked for a
    // description.
    RawClient playing(port), described(port);
    ASSERT_TRUE(PlayOverTcp(playing, rtsptest::Url(port, "/Lane")));
    ASSERT_EQ(200, described.Request("DESCRIBE", rtsptest::Url(port, "/Idle"), "Accept: application/sdp\r\n").status);
    ASSERT_TRUE(WaitFor([&] { return net->PicturesEncoded() > 5; }, 30s));
    stalled.Signal(SIGSTOP);
    // The stalled viewer's socket and queue fill while the others go on.
    const long before = pusher->pushes.load();
    ASSERT_TRUE(WaitFor([&] { return pusher->pushes > before + 100; }, 120s));

    pusher.reset();
    testing::internal::CaptureStderr();
    net->StopRtspServer();
    const std::string err = testing::internal::GetCapturedStderr();
    std::fputs(err.c_str(), stderr);
    EXPECT_EQ(std::string::npos, err.find("still held"));
    net.reset();
    // Every connection was closed by the stop itself, the stalled one included.
    EXPECT_TRUE(playing.WaitClosed(30s));
    EXPECT_TRUE(described.WaitClosed(30s));
    stalled.Signal(SIGCONT);
    EXPECT_NE(-1, stalled.Wait(30s)) << "the stalled viewer was left connected";
}

TEST(RtspServerStart, StreamsAddedBeforeTheServerListensAreIgnored)
{
    int port = 0;
    const int busy = camtest::ListenOnLoopback(&port);
    NetVideo net(Loopback(port, 100));
    net.StartRtspServer();
    net.AddLiveStream("Lane", 1000);
    EXPECT_FALSE(net.RtspServerRunning());
    EXPECT_EQ(0, net.HasLiveStream("Lane"));
    // The port comes free: the next try takes it.
    close(busy);
    ASSERT_TRUE(WaitFor([&] { return net.RtspServerRunning(); }, 30s));
    EXPECT_EQ(port, net.RtspPort());
    net.AddLiveStream("Lane", 1000);
    EXPECT_EQ(1, net.HasLiveStream("Lane"));
    net.RemoveAllLiveStreams();
    EXPECT_EQ(0, net.HasLiveStream("Lane"));
    net.StopRtspServer();
}

TEST(RtspServerStart, OnceItsPortIsKnownTheServerTakesStreams)
{
    // A caller that waits for the port and adds its stream straight away must never find the
    // stream ignored: the port is told only once streams are taken.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        NetVideo net(Loopback());
        net.StartRtspServer();
        // Asked without a pause, as a caller on another thread may.
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (net.RtspPort() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        ASSERT_GT(net.RtspPort(), 0);
        net.AddLiveStream("Lane", 1000);
        EXPECT_EQ(1, net.HasLiveStream("Lane"));
        EXPECT_TRUE(net.RtspServerRunning());
        net.RemoveAllLiveStreams();
        net.StopRtspServer();
    }
}

TEST(RtspServerStart, RemovingAllEndsAThreadStillWaitingForItsPort)
{
    int port = 0;
    const int busy = camtest::ListenOnLoopback(&port);
    NetVideo net(Loopback(port));   // the next try would be a minute away
    net.StartRtspServer();
    std::this_thread::sleep_for(200ms);
    const auto t0 = std::chrono::steady_clock::now();
    net.RemoveAllLiveStreams();
    net.StopRtspServer();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    EXPECT_FALSE(net.RtspServerRunning());
    close(busy);
}

TEST_F(RtspServer, TheDescriptionCarriesTheRateThePicturesComeAt)
{
    // Ten pictures a second on the test's clock (neither the encoder's first guess nor the old
    // fixed rate) for three seconds before anyone asks, then five a second for six seconds.
    ManualClock clock(1000);
    net->RemoveAllLiveStreams();
    net->StopRtspServer();
    RtspSettings s = Loopback();
    s.rateClock = &clock;
    Start(s);
    net->AddLiveStream("Lane", 300000);
    const std::vector<uint8_t> px = Solid(320, 240, 30, 60, 90);
    const auto push = [&](int count, uint32_t stepMs) {
        for (int i = 0; i < count; ++i) {
            net->SetLiveStreamSize("Lane", 320, 240);
            net->PushLiveFrame("Lane", px.data(), 320, 240);
            clock.Advance(stepMs);
        }
    };
    const std::string url = rtsptest::Url(port, "/Lane");
    // Whether the description comes to carry that rate: asked again while the server still
    // holds the media an earlier description prepared (it answers 503 while letting go of it,
    // or that media's description while keeping it).
    double last = 0;
    const auto describes = [&](double want) {
        return WaitFor([&] {
            RawClient c(port);
            const RawClient::Reply r = c.Request("DESCRIBE", url, "Accept: application/sdp\r\n");
            const size_t at = r.body.find("a=framerate:");
            last = r.status != 200 || at == std::string::npos ? 0 : std::atof(r.body.c_str() + at + 12);
            return last == want;
        });
    };
    push(30, 100);
    EXPECT_TRUE(describes(10.0)) << last;
    push(30, 200);
    EXPECT_TRUE(describes(5.0)) << last;
}
