// Both camera plug-ins found and created by the core's camera manager and polled the way
// the grab thread polls a camera, with frames from real peers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CameraPluginManager.h"
#include "PeerProcess.h"
#include "RtspSource.h"
#include "DorvTestPaths.h"

namespace {

struct Polled {
    int width = 0, height = 0, bpp = 0;
    std::vector<int> numbers;
};

// The grab thread's cycle: a frame is used when it has a size, pixels and a new number;
// otherwise a short pause and the next poll.
Polled PollLikeTheGrabThread(CameraPlugin& cam, size_t frames)
{
    Polled p;
    int frameNo = -1;
    int lastFrameNo = -1;
    camtest::WaitFor([&] {
        for (int i = 0; i < 20 && p.numbers.size() < frames; ++i) {
            int w = 0, h = 0, bpp = 0;
            cam.BeginGrab();
            unsigned char* pixels = cam.GetFrame(&w, &h, &bpp, &frameNo);
            if (w > 0 && h > 0 && pixels && frameNo != lastFrameNo) {
                lastFrameNo = frameNo;
                p.width = w;
                p.height = h;
                p.bpp = bpp;
                p.numbers.push_back(frameNo);
                cam.EndGrab();
                continue;
            }
            cam.EndGrab();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return p.numbers.size() >= frames;
    });
    return p;
}

std::string Answer(const std::string& url, int fps)
{
    return "<VALUE>" + url + "<\\VALUE><VALUE>user<\\VALUE><VALUE>secret<\\VALUE><VALUE>" + std::to_string(fps) +
           "<\\VALUE>";
}

TEST(CameraPlugins, ManagerFindsBothAndTheyDeliverFramesFromTheirPeers)
{
    CameraPluginManager manager;
    manager.SetProgramFolder(DORV_BIN_DIR);
    ASSERT_EQ(manager.InitList(), 0);
    EXPECT_EQ(manager.GetPluginType("MJPEG Camera"), "MJPEG");
    EXPECT_EQ(manager.GetPluginType("RTSP VideoSource"), "StreamEye");

    struct Case {
        const char* type;
        int width, height;
    };
    const Case cases[] = {{"MJPEG", 160, 120}, {"StreamEye", 160, 120}};
    for (const Case& c : cases) {
        std::unique_ptr<camtest::Process> ffmpeg;
        std::unique_ptr<camtest::RtspSource> rtsp;
        std::string url;
        if (std::string(c.type) == "MJPEG") {
            const int port = camtest::FreePort();
            url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
            ffmpeg = std::make_unique<camtest::Process>(std::vector<std::string>{
                "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                "testsrc=size=160x120:rate=15", "-c:v", "mjpeg", "-f", "mpjpeg", "-boundary_tag", "myboundary",
                "-listen", "1", url});
            ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
        } else {
            rtsp = std::make_unique<camtest::RtspSource>();
            url = rtsp->url();
        }
        CameraPlugin* cam = manager.CreateCamera(c.type);
        ASSERT_NE(cam, nullptr) << c.type;
        EXPECT_EQ(cam->GetType(), c.type);
        cam->SetSettings(Answer(url, 25));
        cam->Start(nullptr);
        const Polled p = PollLikeTheGrabThread(*cam, 3);
        // As the camera stop does: Stop, then Release.
        cam->Stop();
        cam->Release();
        EXPECT_EQ(p.width, c.width) << c.type;
        EXPECT_EQ(p.height, c.height) << c.type;
        EXPECT_EQ(p.bpp, 3) << c.type;
        EXPECT_EQ(p.numbers, (std::vector<int>{0, 1, 2})) << c.type;
        delete cam;
    }
}

}  // namespace
