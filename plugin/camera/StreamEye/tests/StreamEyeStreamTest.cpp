// StreamEye end to end against an RTSP source served here by GStreamer, and a silent server.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <future>
#include <string>
#include <thread>

#include "CameraPoll.h"
#include "MyCamera.h"
#include "PeerProcess.h"
#include "RtspSource.h"
#include "TestClocks.h"
#include "DorvTestPaths.h"

namespace {

using camtest::WaitFor;

using camtest::Frame;
using camtest::Grab;

// Accepts connections and never answers.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = camtest::ListenOnLoopback(&port);
        thread_ = std::thread([this] {
            std::vector<int> held;
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                const int c = accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    held.push_back(c);
                    ++accepted;
                }
            }
            for (int c : held) close(c);
        });
    }
    ~SilentServer()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port = 0;
    std::atomic<int> accepted{0};

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string Answer(const std::string& url, const std::string& user, const std::string& pw, int fps)
{
    return "<VALUE>" + url + "<\\VALUE><VALUE>" + user + "<\\VALUE><VALUE>" + pw + "<\\VALUE><VALUE>" +
           std::to_string(fps) + "<\\VALUE>";
}

bool Published(MyCamera& cam)
{
    std::lock_guard<std::mutex> l(cam.reader()->lock);
    return cam.reader()->newFrame;
}

TEST(StreamEyeCamera, PluginDeliversDecodedFramesWithoutPrintingThePassword)
{
    camtest::RtspSource source;
    void* so = dlopen((DORV_BIN_DIR + "/plugin/camera/StreamEye.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(so, nullptr) << dlerror();
    auto create = reinterpret_cast<CreateCameraPluginFn>(dlsym(so, DORV_CAMERA_FACTORY));
    ASSERT_NE(create, nullptr);
    CameraPlugin* cam = create();
    EXPECT_EQ(cam->GetType(), "StreamEye");
    EXPECT_EQ(cam->GetName(), "RTSP VideoSource");
    EXPECT_EQ(cam->GetDescription(), "Capture frames from an RTSP compatible video source");
    const wxString defaults = cam->GetSettings(0);
    EXPECT_NE(defaults.find("<NAME>URI:<\\NAME>\n<TYPE>STRING<\\TYPE>\n<DEFAULT>rtsp://127.0.0.1/mpeg4<\\DEFAULT>"),
              wxString::npos);
    EXPECT_NE(defaults.find("<NAME>Username:<\\NAME>"), wxString::npos);
    EXPECT_NE(defaults.find("<DEFAULT>zqj<\\DEFAULT>"), wxString::npos);

    int number = 41;
    int w = 1, h = 1, bpp = 1;
    EXPECT_EQ(cam->GetFrame(&w, &h, &bpp, &number), nullptr);
    EXPECT_EQ(bpp, -1);
    EXPECT_EQ(number, 41) << "the frame number output must stay untouched";

    cam->SetSettings(Answer(source.url(), "viewer", "Pa55@word", 25));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    cam->Start(nullptr);
    std::vector<int> numbers;
    ASSERT_TRUE(WaitFor([&] {
        const Frame f = Grab(*cam);
        if (!f.data) return false;
        EXPECT_EQ(f.width, 160);
        EXPECT_EQ(f.height, 120);
        EXPECT_EQ(f.bpp, 3);
        // No stamp: the first pixel is the test picture's white bar.
        EXPECT_GT(f.data[0], 150);
        EXPECT_GT(f.data[1], 150);
        numbers.push_back(f.number);
        return numbers.size() >= 3;
    }));
    cam->Stop();
    cam->Release();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(out.find("Open input " + source.url() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Close h264 client\n"), std::string::npos) << out;
    EXPECT_NE(out.find("H264 closed\nRelease bufferimg\nEnd close camera\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Pa55"), std::string::npos) << out;
    EXPECT_EQ(err.find("Pa55"), std::string::npos) << err;
    EXPECT_EQ(Grab(*cam).data, nullptr);
    delete cam;
}

TEST(StreamEyeCamera, FramesAreDeliveredAtMostAtTheMaximumRate)
{
    camtest::RtspSource source;
    camtest::FastClock clock(false);
    MyCamera cam(clock);
    cam.SetSettings(Answer(source.url(), "u", "p", 5));
    cam.Start(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Published(cam); }));
    EXPECT_EQ(Grab(cam).data, nullptr) << "delivered before 200 ms had passed";
    clock.Advance(201);
    Frame f = Grab(cam);
    ASSERT_NE(f.data, nullptr);
    EXPECT_EQ(f.number, 0);
    ASSERT_TRUE(WaitFor([&] { return Published(cam); }));
    clock.Advance(150);
    EXPECT_EQ(Grab(cam).data, nullptr) << "delivered 150 ms after the last one";
    clock.Advance(51);
    f = Grab(cam);
    ASSERT_NE(f.data, nullptr);
    EXPECT_EQ(f.number, 1);
    cam.Stop();

    // Rate 0: the stream is read and decoded, but nothing is ever delivered.
    cam.SetSettings(Answer(source.url(), "u", "p", 0));
    cam.Start(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Published(cam); }));
    clock.Advance(100000);
    EXPECT_EQ(Grab(cam).data, nullptr);
    cam.Stop();
}

TEST(StreamEyeCamera, PictureSizeChangeMidStreamIsFollowed)
{
    camtest::RtspSource source;
    // The camera's clock moves only by one frame interval per frame taken: neither the rate
    // gate nor the stall limit depends on how fast this machine runs, so a second connection
    // can only come from the size change itself.
    camtest::FastClock clock(false);
    MyCamera cam(clock);
    cam.SetSettings(Answer(source.url(), "u", "p", 30));
    auto take = [&] {
        if (!Published(cam)) return Frame();
        clock.Advance(1000 / 30 + 1);
        return Grab(cam);
    };
    cam.Start(nullptr);
    Frame f;
    ASSERT_TRUE(WaitFor([&] { return (f = take()).data != nullptr; }));
    EXPECT_EQ(f.width, 160);
    ASSERT_TRUE(source.configured());
    source.SetSize(320, 240);
    ASSERT_TRUE(WaitFor([&] {
        f = take();
        if (f.data) {
            // Every delivered frame is whole: its last byte lies inside its buffer.
            volatile unsigned char last = f.data[f.width * 3 * f.height - 1];
            (void)last;
        }
        return f.data && f.width == 320;
    }));
    EXPECT_EQ(f.height, 240);
    const int connections = cam.reader()->connections();
    cam.Stop();
    EXPECT_EQ(connections, 1) << "the size change should not need a new connection";
}

TEST(StreamEyeCamera, SilentServerIsInterruptedAfterFiveSecondsAndRetried)
{
    SilentServer server;
    camtest::FastClock clock;
    MyCamera cam(clock);
    cam.SetSettings(Answer("rtsp://127.0.0.1:" + std::to_string(server.port) + "/x", "u", "p", 25));
    testing::internal::CaptureStderr();
    cam.Start(nullptr);
    ASSERT_TRUE(WaitFor([&] { return server.accepted.load() == 1; }));
    clock.Advance(H264Client::kStallLimitMs + 1);
    ASSERT_TRUE(WaitFor([&] { return server.accepted.load() == 2; }));
    // A stop while the open is blocked again ends it without waiting for the stall limit.
    auto stopped = std::async(std::launch::async, [&] { return cam.Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Uri not found, wait 30 sec\n"), std::string::npos) << err;
}

TEST(StreamEyeCamera, CredentialsWithReservedCharactersReachTheServer)
{
    const std::string password = "p@ss:w/rd %";
    camtest::RtspSource source("cam viewer", password);
    struct Case {
        const char* password;
        bool frames;
    };
    const Case cases[] = {{"wrong", false}, {password.c_str(), true}};
    for (const Case& c : cases) {
        camtest::FastClock clock;
        MyCamera cam(clock);
        cam.SetSettings(Answer(source.url(), "cam viewer", c.password, 25));
        testing::internal::CaptureStderr();
        cam.Start(nullptr);
        if (c.frames) {
            EXPECT_TRUE(WaitFor([&] { return Grab(cam).data != nullptr; }));
        } else {
            // Refused: the reader waits and opens again, and never publishes a picture.
            EXPECT_TRUE(WaitFor([&] { return cam.reader()->connections() >= 2; }));
            EXPECT_EQ(Grab(cam).data, nullptr);
        }
        cam.Stop();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Uri not found") != std::string::npos, !c.frames) << err;
        EXPECT_EQ(err.find("p@ss"), std::string::npos) << err;
        EXPECT_EQ(err.find("p%40ss"), std::string::npos) << err;
    }
}

TEST(StreamEyeCamera, StopDuringTheTenSecondWaitEndsWithinOneStep)
{
    camtest::GateClock clock;
    MyCamera cam(clock);
    // Nothing listens there: the open fails at once and the reader begins its 10 s wait.
    cam.SetSettings(Answer("rtsp://127.0.0.1:" + std::to_string(camtest::FreePort()) + "/x", "u", "p", 25));
    cam.Start(nullptr);
    for (int step = 1; step <= 4; ++step) {   // the start pause, then into the wait
        ASSERT_TRUE(clock.WaitSleeps(step));
        if (step < 4) clock.Release(1);
    }
    H264Client* reader = cam.reader();   // stays alive until the released step lets Stop join it
    auto stopped = std::async(std::launch::async, [&] { return cam.Stop(); });
    ASSERT_TRUE(WaitFor([&] { return reader->stopping(); }));
    const int begun = clock.begun();
    clock.Release(1);
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(clock.begun(), begun) << "the reader slept again after the stop request";
}

// A scripted RTSP peer: answers every request with the text answer() gives for it (the
// request's CSeq copied in) and keeps what it received.
class ScriptedRtspPeer {
public:
    using Answerer = std::function<std::string(const std::string& request, const std::string& cseq)>;
    explicit ScriptedRtspPeer(Answerer answer) : answer_(std::move(answer))
    {
        fd_ = camtest::ListenOnLoopback(&port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~ScriptedRtspPeer()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string received()
    {
        std::lock_guard<std::mutex> l(m_);
        return received_;
    }
    int port = 0;
    std::atomic<int> accepted{0};

private:
    void Loop()
    {
        std::vector<int> clients;
        std::vector<std::string> pending;
        std::vector<int> hungUp;
        while (!stop_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (int c : clients) fds.push_back({c, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            // Only the clients that were polled: one accepted below has no entry in fds yet.
            for (size_t i = 0; i + 1 < fds.size(); ++i) {
                if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                const ssize_t n = recv(clients[i], buf, sizeof buf, 0);
                if (n <= 0) {   // hung up: closed after this round
                    hungUp.push_back(clients[i]);
                    continue;
                }
                {
                    std::lock_guard<std::mutex> l(m_);
                    received_.append(buf, static_cast<size_t>(n));
                }
                pending[i].append(buf, static_cast<size_t>(n));
                size_t end;
                while ((end = pending[i].find("\r\n\r\n")) != std::string::npos) {
                    const std::string req = pending[i].substr(0, end + 4);
                    pending[i].erase(0, end + 4);
                    std::string cseq = "1";
                    const size_t at = req.find("CSeq: ");
                    if (at != std::string::npos) cseq = req.substr(at + 6, req.find("\r\n", at) - at - 6);
                    const std::string reply = answer_(req, cseq);
                    send(clients[i], reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
            for (int c : hungUp) {
                const size_t at = static_cast<size_t>(std::find(clients.begin(), clients.end(), c) - clients.begin());
                close(c);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(at));
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
            }
            hungUp.clear();
            if (fds[0].revents & POLLIN) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    clients.push_back(c);
                    pending.emplace_back();
                    ++accepted;
                }
            }
        }
        for (int c : clients) close(c);
    }

    Answerer answer_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::string received_;
};

TEST(StreamEyeCamera, ARedirectToAnotherPortIsNotFollowedWithTheCredentials)
{
    // The other port asks for Basic credentials: it must never see them.
    ScriptedRtspPeer other([](const std::string&, const std::string& cseq) {
        return "RTSP/1.0 401 Unauthorized\r\nCSeq: " + cseq + "\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n";
    });
    const std::string elsewhere = "rtsp://127.0.0.1:" + std::to_string(other.port) + "/stream";
    ScriptedRtspPeer camera([&](const std::string&, const std::string& cseq) {
        return "RTSP/1.0 302 Moved Temporarily\r\nCSeq: " + cseq + "\r\nLocation: " + elsewhere + "\r\n\r\n";
    });
    camtest::FastClock clock;
    MyCamera cam(clock);
    cam.SetSettings(Answer("rtsp://127.0.0.1:" + std::to_string(camera.port) + "/live", "viewer", "s3cret-pw", 25));
    testing::internal::CaptureStderr();
    cam.Start(nullptr);
    // Two attempts: the first redirect has been answered (or refused) by then.
    ASSERT_TRUE(WaitFor([&] { return camera.accepted.load() >= 2; }));
    const int refused = cam.reader()->refusedRedirects();
    cam.Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.received().find("Authorization"), std::string::npos) << other.received();
    EXPECT_GE(refused, 1);
    EXPECT_NE(err.find("redirects to another host or port: not followed"), std::string::npos) << err;
    EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
}

TEST(StreamEyeCamera, RestartLineOnlyAfterTheFailuresThatAnnounceIt)
{
    // An address where nothing answers: "Uri not found" and a new attempt, no restart line.
    {
        camtest::FastClock clock;
        MyCamera cam(clock);
        cam.SetSettings(Answer("rtsp://127.0.0.1:" + std::to_string(camtest::FreePort()) + "/x", "u", "p", 25));
        testing::internal::CaptureStdout();
        cam.Start(nullptr);
        ASSERT_TRUE(WaitFor([&] { return cam.reader()->connections() >= 3; }));
        cam.Stop();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Restart RTSP"), std::string::npos) << out;
    }
    // A stream that ends: "Error acquiring stream", then the restart line before the next attempt.
    {
        camtest::RtspSource source;
        camtest::FastClock clock(false);
        MyCamera cam(clock);
        cam.SetSettings(Answer(source.url(), "u", "p", 25));
        testing::internal::CaptureStdout();
        cam.Start(nullptr);
        ASSERT_TRUE(WaitFor([&] { return Published(cam); }));
        // Time runs past the stall limit between two reads: the read is interrupted and the
        // stream ends (the clock only moves here, so the waits pass as it is moved).
        ASSERT_TRUE(WaitFor([&] {
            clock.Advance(H264Client::kStallLimitMs + 1);
            return cam.reader()->connections() >= 2;
        }));
        cam.Stop();
        const std::string out = testing::internal::GetCapturedStdout();
        const size_t ended = out.find("Error acquiring stream");
        ASSERT_NE(ended, std::string::npos) << out;
        EXPECT_NE(out.find("Restart RTSP", ended), std::string::npos) << out;
    }
}

TEST(StreamEyeCamera, PicturesAboveTheLimitAreDroppedBeforeTheyAreConverted)
{
    camtest::RtspSource source;   // 160 x 120 = 19200 pixels
    setenv("DORV_CAMERA_MAX_PIXELS", "19199", 1);
    MyCamera cam;
    cam.SetSettings(Answer(source.url(), "u", "p", 30));
    testing::internal::CaptureStderr();
    cam.Start(nullptr);
    unsetenv("DORV_CAMERA_MAX_PIXELS");
    ASSERT_TRUE(WaitFor([&] { return cam.reader()->droppedPictures() >= 3; }));
    EXPECT_FALSE(Published(cam));
    EXPECT_EQ(Grab(cam).data, nullptr);
    cam.Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("picture 160x120 above the limit: dropped"), std::string::npos) << err;

    // At the limit the pictures come through.
    setenv("DORV_CAMERA_MAX_PIXELS", "19200", 1);
    MyCamera atLimit;
    atLimit.SetSettings(Answer(source.url(), "u", "p", 30));
    atLimit.Start(nullptr);
    unsetenv("DORV_CAMERA_MAX_PIXELS");
    EXPECT_TRUE(WaitFor([&] { return Grab(atLimit).data != nullptr; }));
    atLimit.Stop();
}

}  // namespace
