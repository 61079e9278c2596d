// A running project streams its sampling camera and its lane over the real RTSP server: the
// core's grab and lane threads push into NetVideo, and ffmpeg plays both streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CameraRunControl.h"
#include "FakeControl.h"
#include "NetVideo.h"
#include "NetVideoServices.h"
#include "PeerProcess.h"
#include "Project.h"
#include "RtspPeers.h"
#include "DorvTestPaths.h"

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by name, so the symbol must stay exported. Each leak: entry
    // drops reports whose allocation stack matches it, including any allocation of this program
    // made through those libraries.
    return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libgobject-2.0.so\nleak:libgstrtspserver-1.0.so\n"
           "leak:PluginManager\n";
}

namespace {

class LiveStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        // The project and its managers are global, so one scan serves the whole process. The flag
        // is set only after the camera list has passed its assertion, so a failed scan is tried
        // again by the next test.
        static bool scanned = false;
        if (!scanned) {
            ASSERT_EQ(0, TheProject.cameraManager.InitList());
            TheProject.lprManager.InitList();
            TheProject.triggerManager.LoadPlugin();
            TheProject.integratorManager.LoadPlugin();
            scanned = true;
        }
        TheProject.projectFolder = wxString::FromUTF8(tmp.path.c_str());
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;

        RtspSettings s;
        s.address = "127.0.0.1";
        s.port = 0;
        net = std::make_unique<NetVideo>(s);
        // The services get a raw pointer while the fixture owns the object, so TearDown must put
        // nullptr back before net is destroyed.
        SetNetVideoServices(net.get());
        net->StartRtspServer();
        ASSERT_TRUE(camtest::WaitFor([&] { return net->RtspServerRunning(); }));
    }
    void TearDown() override
    {
        // The threads that push pictures stop before the streams are removed and the server goes
        // down; otherwise they could push into a NetVideo that is being taken apart.
        TheProject.StopCameras();
        TheProject.StopLanes();
        TheProject.Clear();
        net->RemoveAllLiveStreams();
        net->StopRtspServer();
        SetNetVideoServices(nullptr);
    }
    rtsptest::TempDir tmp;
    std::unique_ptr<NetVideo> net;
};

TEST_F(LiveStreams, TheCameraStreamsItsPictureInColourAndTheLaneItsOverlay)
{
    // The camera shows plain red; RGB must stay RGB from the plug-in to the viewer.
    std::vector<std::uint8_t> red(320 * 240 * 3);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
    FakeScript::SetCameraImage(320, 240, 3, red);

    Camera cam;
    cam.id = 1;
    cam.name = "Cam 1";
    cam.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(nullptr, cam.plugin);
    cam.plugin->SetSettings("<WIDTH>320<\\WIDTH><HEIGHT>240<\\HEIGHT><BPP>3<\\BPP>");
    cam.port = 18080;     // an ONVIF port: the camera streams
    cam.FPS = 10;
    cam.bitrate = 400000;
    TheProject.cameras.Add(cam);

    Integrator in;
    in.id = 2;
    in.name = "Int1";
    in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    ASSERT_NE(nullptr, in.plugin);
    in.plugin->SetSettings("<INTNAME>Int1<\\INTNAME>");
    TheProject.integrators.Add(in);
    ASSERT_EQ(0, TheProject.AddTrigger(3, "T1", "FakeTrigger", ""));

    Lane l;
    l.id = 4;
    l.name = "L1";
    l.place = "Gate";
    l.camname = "Cam 1";
    // Lane corners are per mille of the picture: 0 to 1000 takes in the whole 320 x 240 frame,
    // which FrameDim 1 then halves to 160 x 120.
    l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
    l.shape = ShapeFromBox(0, 0, 1000, 1000);
    l.HMIN = 12; l.HMAX = 40;
    l.BufferLen = 10;
    l.lprlib = "FakeLPR";
    l.trigname = "T1";
    l.intname = "Int1";
    l.port = 18081;
    l.FPS = 10;
    l.FrameDim = 1;       // half size
    l.bitrate = 300000;
    TheProject.lanes.Add(l);

    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    ASSERT_TRUE(camtest::WaitFor([&] { return net->HasLiveStream("L1") == 1; }));
    // The settings asked for port 0, so the number to connect to is known only from the running
    // server.
    const int port = net->RtspPort();

    EXPECT_EQ("h264,320,240", rtsptest::Probe(port, "/Cam%201", tmp.path));
    EXPECT_EQ("h264,160,120", rtsptest::Probe(port, "/L1", tmp.path));

    // Decoded pictures of the camera's stream; the last one is checked (a viewer that joins
    // before the first push may begin with the grey stand-in picture).
    const std::string raw = tmp.path + "/cam.rgb";
    rtsptest::Run({"ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", rtsptest::Url(port, "/Cam%201"),
                   "-frames:v", "5", "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", raw},
                  tmp.path);
    const std::string px = rtsptest::ReadFile(raw);
    // The exact size, 1,152,000 bytes for five frames, is asserted first because the indexing
    // below would read outside a shorter string.
    ASSERT_EQ(5u * 320u * 240u * 3u, px.size());
    // The offset skips four frames (921,600 bytes), then goes to row 120, column 160 of the fifth:
    // 38,560 pixels of 3 bytes, so byte 1,037,280.
    const size_t mid = 4u * 320u * 240u * 3u + (120 * 320 + 160) * 3;
    // The cast matters where char is signed, as 255 would read as -1. The margin of 12 allows for
    // lossy coding, while swapped red and blue would miss it by far.
    EXPECT_NEAR(255, static_cast<unsigned char>(px[mid]), 12);
    EXPECT_NEAR(0, static_cast<unsigned char>(px[mid + 1]), 12);
    EXPECT_NEAR(0, static_cast<unsigned char>(px[mid + 2]), 12);
}

}  // namespace
