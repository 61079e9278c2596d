// A running project's lane as an ONVIF device for the real npm "onvif" client, in a network
// namespace of its own with the product ports: the client discovers the lane by a multicast
// probe, connects, reads its model and profile and the stream address, and ffprobe plays that
// address at the lane's overlay size. A client sending credentials gets the fault for the
// security header it marks as required.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CameraRunControl.h"
#include "FakeControl.h"
#include "NetVideo.h"
#include "OnvifDeviceConfig.h"
#include "NetVideoServices.h"
#include "PeerProcess.h"
#include "PrivateNetwork.h"
#include "Project.h"
#include "RtspPeers.h"
#include "DorvTestPaths.h"

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libgobject-2.0.so\nleak:libgstrtspserver-1.0.so\n"
           "leak:PluginManager\n";
}

namespace {

const std::string kClientDir = DORV_BUILD_DIR + "/tests/e2e_netvideo/onvif_client";   // package files and node_modules

// The text of a string field of the client's one-line JSON answer.
std::string JsonField(const std::string& json, const std::string& key)
{
    const std::string tag = "\"" + key + "\":";
    const size_t at = json.find(tag);
    if (at == std::string::npos) return "";
    size_t b = at + tag.size();
    if (json[b] != '"') return json.substr(b, json.find_first_of(",}", b) - b);
    std::string out;
    for (size_t i = b + 1; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\' && i + 1 < json.size()) ++i;
        out += json[i];
    }
    return out;
}

class OnvifClientEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = onviftest::EnterPrivateNetwork();
        if (!why.empty()) GTEST_SKIP() << why;
        // An address a recorder could reach, on an interface of this namespace.
        ASSERT_TRUE(onviftest::RunTool({"ip", "link", "add", "dorv0", "type", "veth", "peer", "name", "dorv1"}));
        ASSERT_TRUE(onviftest::RunTool({"ip", "addr", "add", "192.0.2.1/24", "dev", "dorv0"}));
        ASSERT_TRUE(onviftest::RunTool({"ip", "link", "set", "dorv0", "up"}));
        ASSERT_TRUE(onviftest::RunTool({"ip", "link", "set", "dorv1", "up"}));

        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        ASSERT_EQ(0, TheProject.cameraManager.InitList());
        TheProject.lprManager.InitList();
        TheProject.triggerManager.LoadPlugin();
        TheProject.integratorManager.LoadPlugin();
        TheProject.projectFolder = wxString::FromUTF8(tmp.path.c_str());
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;

        ASSERT_EQ(0, mkdir((tmp.path + "/templ").c_str(), 0755));
        std::ofstream(tmp.path + "/templ/probematches_templ.xml", std::ios::binary)
            << rtsptest::ReadFile(std::string(DORV_BIN_DIR) + "/templ/probematches_templ.xml");

        net = std::make_unique<NetVideo>();   // the product's RTSP port, all addresses
        net->SetDiscoveryFolder(tmp.path);
        SetNetVideoServices(net.get());
        net->StartRtspServer();
        ASSERT_TRUE(camtest::WaitFor([&] { return net->RtspServerRunning(); }));
    }
    void TearDown() override
    {
        if (!net) return;
        TheProject.StopCameras();
        TheProject.StopLanes();
        TheProject.Clear();
        net->RemoveAllLiveStreams();
        net->StopRtspServer();
        SetNetVideoServices(nullptr);
    }
    std::string Client(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"node", kClientDir + "/probe_client.js"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out = rtsptest::Run(argv, tmp.path, std::chrono::seconds(90));
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    rtsptest::TempDir tmp;
    std::unique_ptr<NetVideo> net;
};

TEST_F(OnvifClientEndToEnd, TheClientDiscoversTheLaneReadsItAndPlaysItsStream)
{
    std::vector<std::uint8_t> red(320 * 240 * 3);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
    FakeScript::SetCameraImage(320, 240, 3, red);

    Camera cam;
    cam.id = 1;
    cam.name = "Cam 1";
    cam.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(nullptr, cam.plugin);
    cam.plugin->SetSettings("<WIDTH>320<\\WIDTH><HEIGHT>240<\\HEIGHT><BPP>3<\\BPP>");
    cam.FPS = 10;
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
    l.name = "Lane 1";
    l.place = "Gate";
    l.camname = "Cam 1";
    l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
    l.shape = ShapeFromBox(0, 0, 1000, 1000);
    l.HMIN = 12; l.HMAX = 40;
    l.BufferLen = 10;
    l.lprlib = "FakeLPR";
    l.trigname = "T1";
    l.intname = "Int1";
    l.port = 8080;
    l.AutoDiscovery = 1;
    l.FPS = 10;
    l.FrameDim = 1;   // the overlay at half size
    l.bitrate = 300000;
    TheProject.lanes.Add(l);

    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    ASSERT_TRUE(camtest::WaitFor([&] { return net->HasLiveStream("Lane 1") == 1; }));

    const std::string found = Client({});
    EXPECT_EQ(JsonField(found, "error"), "") << found;
    EXPECT_EQ(JsonField(found, "urn"), "urn:" + MakeUuidText(8080, MachineIdentifier())) << found;
    EXPECT_EQ(JsonField(found, "model"), "Lane 1") << found;
    EXPECT_EQ(JsonField(found, "manufacturer"), "Dorvanta") << found;
    EXPECT_EQ(JsonField(found, "profiles"), "1") << found;
    const std::string uri = JsonField(found, "uri");
    EXPECT_EQ(uri, "rtsp://192.0.2.1:8554/Lane%201") << found;

    EXPECT_EQ(rtsptest::ProbeUri(uri, tmp.path), "h264,160,120");

    // Without an ONVIF user the client's security header is understood and its login served.
    const std::string anyLogin = Client({"credentials", "192.0.2.1", "8080", "admin", "secret"});
    EXPECT_EQ(JsonField(anyLogin, "error"), "") << anyLogin;
    EXPECT_EQ(JsonField(anyLogin, "uri"), uri) << anyLogin;

    // With one, the client's digest of the right password is served and a wrong one refused.
    TheProject.StopLanes();
    net->SetOnvifCredentials("operator", "s3cret");
    TheProject.StartLanes();
    ASSERT_TRUE(camtest::WaitFor([] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(8080);
        inet_pton(AF_INET, "192.0.2.1", &a.sin_addr);
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return up;
    }));
    const std::string right = Client({"credentials", "192.0.2.1", "8080", "operator", "s3cret"});
    EXPECT_EQ(JsonField(right, "error"), "") << right;
    EXPECT_EQ(JsonField(right, "uri"), uri) << right;
    const std::string wrong = Client({"credentials", "192.0.2.1", "8080", "operator", "guess"});
    EXPECT_NE(JsonField(wrong, "error"), "") << wrong;
    EXPECT_EQ(JsonField(wrong, "uri"), "") << wrong;
}

}  // namespace
