// Each camera plug-in of the program, loaded by the core's camera manager from the program
// tree, feeds one lane through the real grab and lane threads with frames from a real peer;
// the recording fake reader, trigger and integrator show what reaches the lane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "CameraRunControl.h"
#include "CameraPlugin.h"
#include "FakeControl.h"
#include "GrabThread.h"
#include "IntegratorPlugin.h"
#include "PeerProcess.h"
#include "PipelineClock.h"
#include "Project.h"
#include "RtspSource.h"
#include "DorvTestPaths.h"

namespace {

// What one row of the table sets up and expects.
struct CameraCase {
    const char* type;                 // the plug-in's file base name under plugin/camera
    int x1, y1, x2, y2;               // lane box, per mille of the 160 x 120 frame
    const char* cropSize;             // the lane crop the integrator must see
    bool stamped;                     // frames carry the time stamp in their first 12 bytes
    int firstPixel;                   // index of the first crop pixel that shows the picture
    int rgb[3];                       // that pixel's colour in the test pattern
};

std::ostream& operator<<(std::ostream& os, const CameraCase& c) { return os << c.type; }

const CameraCase kCases[] = {
    // Box at the origin: the crop begins with the frame's stamp, then the white bar.
    {"MJPEG", 0, 0, 700, 500, "112x60", true, 4, {191, 191, 191}},
    // Box at (40, 30): the crop begins inside the yellow bar; 120 wide is cut to 112.
    {"StreamEye", 250, 250, 1000, 1000, "112x90", false, 0, {255, 255, 0}},
};

std::vector<unsigned char> HexBytes(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

// The stamp's time, or an invalid time when the bytes are no stamp.
wxDateTime StampTime(const std::vector<unsigned char>& b)
{
    if (b.size() < 12 || b[0] != 0xAA || b[1] != 0xBB) return wxDateTime();
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i) sum += b[static_cast<size_t>(i)];
    if ((sum & 0xFF) != b[11] || b[3] > 11) return wxDateTime();
    return wxDateTime(b[2], static_cast<wxDateTime::Month>(b[3]), b[4] * 256 + b[5], b[6], b[7], b[8],
                      static_cast<wxDateTime::wxDateTime_t>(b[9] * 256 + b[10]));
}

// The peer that plays the camera: ffmpeg serving multipart JPEG over HTTP, or an RTSP server.
class CameraPeer {
public:
    explicit CameraPeer(const std::string& type)
    {
        if (type == "MJPEG") {
            const int port = camtest::FreePort();
            url_ = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
            ffmpeg_ = std::make_unique<camtest::Process>(std::vector<std::string>{
                "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                "smptebars=size=160x120:rate=15", "-c:v", "mjpeg", "-q:v", "2", "-f", "mpjpeg", "-boundary_tag",
                "myboundary", "-listen", "1", url_});
            ready_ = ffmpeg_->running() && camtest::WaitFor([&] { return camtest::Listening(port); });
        } else {
            rtsp_ = std::make_unique<camtest::RtspSource>();
            url_ = rtsp_->url();
            ready_ = rtsp_->port > 0;
        }
    }
    const std::string& url() const { return url_; }
    bool ready() const { return ready_; }

private:
    std::unique_ptr<camtest::Process> ffmpeg_;
    std::unique_ptr<camtest::RtspSource> rtsp_;
    std::string url_;
    bool ready_ = false;
};

class CameraLane : public ::testing::TestWithParam<CameraCase> {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        // Readers, triggers and integrators from the fakes; cameras from the program tree.
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        TheProject.cameraManager.SetProgramFolder(DORV_BIN_DIR);
        static bool scanned = false;
        if (!scanned) {
            ASSERT_EQ(0, TheProject.cameraManager.InitList());
            TheProject.lprManager.InitList();
            TheProject.triggerManager.LoadPlugin();
            TheProject.integratorManager.LoadPlugin();
            scanned = true;
        }
        char folder[] = "/tmp/dorv_e2e_camera_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        tmp_ = folder;
        TheProject.startFolder = wxString::FromUTF8(tmp_.c_str());
        TheProject.projectFolder = TheProject.startFolder;
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;
    }
    void TearDown() override
    {
        TheProject.StopCameras();
        TheProject.StopLanes();
        TheProject.Clear();
        std::error_code ec;
        if (!tmp_.empty()) std::filesystem::remove_all(tmp_, ec);
    }


    std::string tmp_;
};

TEST_P(CameraLane, FramesFromThePeerReachTheLaneReaderAndIntegrator)
{
    const CameraCase& c = GetParam();
    CameraPeer peer(c.type);
    ASSERT_TRUE(peer.ready()) << "the peer did not come up";

    // One camera, one lane on it with a trigger that always reads, one integrator.
    Camera cam;
    cam.id = 1;
    cam.name = "Cam1";
    cam.plugin = TheProject.cameraManager.CreateCamera(c.type);
    ASSERT_NE(nullptr, cam.plugin) << "the manager did not create " << c.type;
    ASSERT_EQ(c.type, cam.plugin->GetType());
    cam.settings = wxString::FromUTF8(("<VALUE>" + peer.url() + "<\\VALUE><VALUE>user<\\VALUE>"
                                       "<VALUE>secret<\\VALUE><VALUE>25<\\VALUE>").c_str());
    cam.plugin->SetSettings(cam.settings);
    cam.port = -1;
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
    l.camname = "Cam1";
    l.X1 = c.x1; l.Y1 = c.y1; l.X2 = c.x2; l.Y2 = c.y2;
    l.shape = ShapeFromBox(c.x1, c.y1, c.x2, c.y2);
    l.HMIN = 12; l.HMAX = 40;
    l.BufferLen = 10;
    l.lprlib = "FakeLPR";
    l.trigname = "T1";
    l.intname = "Int1";
    TheProject.lanes.Add(l);

    FakeRead read;
    read.plate = "AB123CD";
    read.score = 497;
    read.rect[0] = 2; read.rect[1] = 2; read.rect[2] = 40; read.rect[3] = 12;
    read.charHeight = 14;
    FakeScript::SetLprReads({read});
    FakeScript::SetIntegratorFrameHead(15);

    const wxDateTime before = wxDateTime::UNow();
    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    const bool arrived = camtest::WaitFor([] {
        return FakeJournal::CallsOf("integrator", "ProcessResult").size() >= 3;
    });
    TheProject.StopCameras();
    TheProject.StopLanes();
    const wxDateTime after = wxDateTime::UNow();
    ASSERT_TRUE(arrived) << "fewer than three lane packages were read";

    const std::vector<FakeCall> frames = FakeJournal::CallsOf("integrator", "ProcessFrame");
    ASSERT_GE(frames.size(), 3u);
    const std::string prefix = std::string(c.cropSize) + " d8 L1 Gate head=";
    wxDateTime previous;
    for (const FakeCall& f : frames) {
        ASSERT_EQ(0u, f.args.find(prefix)) << f.args;
        const std::vector<unsigned char> head = HexBytes(f.args.substr(prefix.size()));
        ASSERT_EQ(15u, head.size()) << f.args;
        const wxDateTime stamp = StampTime(head);
        if (c.stamped) {
            ASSERT_TRUE(stamp.IsValid()) << f.args;
            // Frames without EXIF are stamped with their arrival, so within the run, in order.
            EXPECT_FALSE(stamp.IsEarlierThan(before)) << f.args;
            EXPECT_FALSE(stamp.IsLaterThan(after)) << f.args;
            if (previous.IsValid()) {
                EXPECT_FALSE(stamp.IsEarlierThan(previous)) << f.args;
            }
            previous = stamp;
        } else {
            EXPECT_FALSE(stamp.IsValid()) << "an unstamped camera's picture starts with a stamp: " << f.args;
        }
        // The picture itself, in red, green, blue order. H.264 at low quality on a loaded machine can
        // shift a colour by up to about 100; a swapped order is 255 away.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.rgb[k], head[static_cast<size_t>(3 * c.firstPixel + k)], 110) << f.args << " channel " << k;
    }
    // The reader read each package and its plate went to the integrator.
    EXPECT_FALSE(FakeJournal::CallsOf("lpr", "ProcessFrame").empty());
    for (const FakeCall& r : FakeJournal::CallsOf("integrator", "ProcessResult"))
        EXPECT_EQ(0u, r.args.find("AB123CD ")) << r.args;
    EXPECT_EQ(1u, FakeJournal::CallsOf("lpr", "Start").size()) << "one reader for the one lane";
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraLane, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.type); });

}  // namespace
