/*
 * Starts and stops cameras through CameraStart, CameraStop and the project-wide StopCameras, using
 * a fake camera plug-in and a recording network video. The plug-in's journal shows starts, polls
 * and stops, while the recorder shows the stream, SOAP and discovery calls. Since a real grab
 * thread polls in the background, the tests wait for a first poll before they judge its work.
 * After CameraStop the test itself stops and releases the plug-in, in that order; StopCameras does
 * both on its own.
 */
#include "CameraRunControl.h"
#include "GrabThread.h"
#include "PeerProcess.h"
#include "PipelineFixture.h"

namespace {
class CameraRunControlTest : public PipelineFixture {
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        net.registry.SetServerRunning(true);
    }
    static size_t Polls() { return FakeJournal::CallsOf("camera", "GetFrame").size(); }
    // The start and stop calls, without the frames the grab thread hands on meanwhile.
    std::vector<std::string> ControlCalls()
    {
        std::vector<std::string> out;
        // With a start position of 0, rfind matches only at the beginning of the text. How many
        // frame calls arrive depends on timing, so they would make exact comparisons unstable.
        for (const std::string& c : net.Calls())
            if (c.rfind("Push ", 0) != 0 && c.rfind("Size ", 0) != 0 && c.rfind("SoapSize ", 0) != 0)
                out.push_back(c);
        return out;
    }
};
}

TEST_F(CameraRunControlTest, ServicesFollowThePortAndTheDiscoveryFlag)
{
    // Port -1 starts no service even with discovery switched on, and port 0 starts none either.
    // With a real port the SOAP server comes first, then the responder if wanted, and the stream
    // is registered last.
    struct Case {
        int port, discovery;
        std::vector<std::string> startCalls;
        int soap, responders;
    } cases[] = {
        {-1, 1, {}, 0, 0},
        {0, 0, {}, 0, 0},
        {8700, 0, {"Soap Cam1 8700 900", "Add Cam1 900"}, 1, 0},
        {8701, 1, {"Soap Cam1 8701 900", "Discovery Cam1 8701 3702", "Add Cam1 900"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Project, journal and recorder are emptied for each case, so Cam1 can be added again and
        // the counts start from zero.
        TheProject.Clear();
        FakeJournal::Clear();
        net.ClearCalls();
        Camera& cam = AddCamera(1, "Cam1", 64, 48);
        cam.port = c.port;
        cam.AutoDiscovery = c.discovery;
        cam.bitrate = 900;
        cam.sampling = 1;
        EXPECT_EQ(0, CameraStart(cam, &mainWindow));
        EXPECT_EQ(c.startCalls, ControlCalls());
        EXPECT_EQ(c.soap, net.liveSoap.load());
        EXPECT_EQ(c.responders, net.liveDiscovery.load());
        EXPECT_EQ(c.soap ? 1 : 0, net.registry.HasLiveStream("Cam1"));
        ASSERT_NE(nullptr, cam.grabThread);
        // The plug-in runs before the first poll; the grab thread then polls it.
        ASSERT_TRUE(camtest::WaitFor([] { return Polls() > 0; }));
        const std::vector<std::string> ops = FakeJournal::Ops("camera");
        ASSERT_FALSE(ops.empty());
        // If Start were missing, find would give the end, whose index lies beyond the poll's, and
        // the comparison would fail as well.
        const auto start = std::find(ops.begin(), ops.end(), "Start");
        const auto poll = std::find(ops.begin(), ops.end(), "GetFrame");
        EXPECT_LT(start - ops.begin(), poll - ops.begin());

        net.ClearCalls();
        EXPECT_EQ(0, CameraStop(cam));
        // Counted only after CameraStop has returned, so any difference from the later count would
        // be a poll by a thread that should be gone.
        const size_t pollsAtStop = Polls();
        EXPECT_EQ(nullptr, cam.grabThread);
        EXPECT_EQ(nullptr, cam.soapThread);
        EXPECT_EQ(nullptr, cam.wsDiscovery);
        EXPECT_EQ(0, net.liveSoap.load());
        EXPECT_EQ(0, net.liveDiscovery.load());
        EXPECT_EQ(0, net.registry.HasLiveStream("Cam1"));
        // The stream is removed by name even when none was registered.
        std::vector<std::string> stopCalls = {"Remove Cam1"};
        if (c.soap) stopCalls.push_back("SoapStop Cam1");
        EXPECT_EQ(stopCalls, ControlCalls());
        // The plug-in is the caller's to stop; nobody polls it any more.
        const std::vector<std::string> after = FakeJournal::Ops("camera");
        EXPECT_EQ(after.end(), std::find(after.begin(), after.end(), "Stop"));
        EXPECT_EQ(pollsAtStop, Polls());
        // The plug-in may be stopped only now that the grab thread has ended; the other way round,
        // a poll could reach a stopped plug-in.
        cam.plugin->Stop();
        cam.plugin->Release();
        cam.sampling = 0;
    }
}

TEST_F(CameraRunControlTest, StoppingACameraThatNeverStartedChangesNothing)
{
    Camera& cam = AddCamera(1, "Cam1", 64, 48);
    cam.port = 8700;
    cam.AutoDiscovery = 1;
    FakeJournal::Clear();
    EXPECT_EQ(0, CameraStop(cam));
    // The removal by name is the only trace: no SOAP stop is recorded, although a port and
    // discovery are configured.
    EXPECT_EQ((std::vector<std::string>{"Remove Cam1"}), net.Calls());
    EXPECT_TRUE(FakeJournal::Ops("camera").empty());
    EXPECT_EQ(nullptr, cam.grabThread);
    EXPECT_EQ(0, cam.sampling);
}

TEST_F(CameraRunControlTest, StartStopStartMakesNewThreadsAndRegistersTheStreamAgain)
{
    Camera& cam = AddCamera(3, "Cam1", 64, 48);
    cam.port = 8702;
    cam.bitrate = 500;
    cam.sampling = 1;
    CameraStart(cam, &mainWindow);
    ASSERT_TRUE(camtest::WaitFor([] { return Polls() > 0; }));
    CameraStop(cam);
    cam.plugin->Stop();
    cam.plugin->Release();
    EXPECT_EQ(0, net.registry.HasLiveStream("Cam1"));

    net.ClearCalls();
    FakeJournal::Clear();
    CameraStart(cam, &mainWindow);
    // The second start must give the same calls as a first one, which shows that the stop left no
    // stream or server behind.
    EXPECT_EQ((std::vector<std::string>{"Soap Cam1 8702 500", "Add Cam1 500"}), ControlCalls());
    EXPECT_EQ(1, net.registry.HasLiveStream("Cam1"));
    EXPECT_EQ(1, net.liveSoap.load());
    ASSERT_NE(nullptr, cam.grabThread);
    // The new grab thread polls the restarted plug-in again.
    ASSERT_TRUE(camtest::WaitFor([] { return Polls() > 0; }));
    EXPECT_EQ("Start", FakeJournal::Ops("camera").front());
    // The project-wide stop takes the same steps and then stops the plug-in.
    FakeJournal::Clear();
    net.ClearCalls();
    TheProject.StopCameras();
    // The stream leaves the registry before its SOAP server is stopped.
    EXPECT_EQ((std::vector<std::string>{"Remove Cam1", "SoapStop Cam1"}), ControlCalls());
    EXPECT_EQ(nullptr, cam.grabThread);
    EXPECT_EQ(0, cam.sampling);
    const std::vector<std::string> ops = FakeJournal::Ops("camera");
    ASSERT_GE(ops.size(), 2u);
    // Only the last two entries are compared, because the grab thread may have added more polls
    // after the journal was cleared.
    EXPECT_EQ((std::vector<std::string>{"Stop", "Release"}), std::vector<std::string>(ops.end() - 2, ops.end()));
}

TEST_F(CameraRunControlTest, ACameraWithoutPluginStartsNoGrabThread)
{
    Camera c;
    c.id = 9;
    c.name = "Broken";
    c.sampling = 1;
    TheProject.cameras.Add(c);
    // Start and stop have to work on the element in the project's array, not on the local c.
    Camera& cam = TheProject.cameras.Last();
    // A missing plug-in is not reported as an error: the start still returns 0, and the stop must
    // cope with a camera that has no grab thread.
    EXPECT_EQ(0, CameraStart(cam, &mainWindow));
    EXPECT_EQ(nullptr, cam.grabThread);
    EXPECT_EQ(0, CameraStop(cam));
}

TEST_F(CameraRunControlTest, ASecondStartOfARunningCameraIsRefused)
{
    Camera& cam = AddCamera(4, "Cam1", 64, 48);
    cam.port = 8703;
    cam.AutoDiscovery = 1;
    cam.bitrate = 700;
    cam.sampling = 1;
    CameraStart(cam, &mainWindow);
    // Kept so that the second start can be shown to leave this very thread in place.
    GrabThread* first = cam.grabThread;
    ASSERT_NE(nullptr, first);
    net.ClearCalls();
    FakeJournal::Clear();
    EXPECT_EQ(0, CameraStart(cam, &mainWindow));
    // Nothing new: same grab thread, no second SOAP server, responder or plug-in start.
    EXPECT_EQ(first, cam.grabThread);
    // The filtered list is needed here, since the running camera keeps handing on frames after
    // ClearCalls.
    EXPECT_TRUE(ControlCalls().empty());
    EXPECT_EQ(1, net.liveSoap.load());
    EXPECT_EQ(1, net.liveDiscovery.load());
    const std::vector<std::string> ops = FakeJournal::Ops("camera");
    EXPECT_EQ(ops.end(), std::find(ops.begin(), ops.end(), "Start"));
    TheProject.StopCameras();
    EXPECT_EQ(0, net.liveSoap.load());
    EXPECT_EQ(0, net.liveDiscovery.load());
}

TEST_F(CameraRunControlTest, NoFrameCallRunsOnceStopHasReturned)
{
    // A camera that takes 200 ms for every frame call: the stop waits for the call in hand.
    FakeScript::SetCameraFrameDelay(200);
    Camera& cam = AddCamera(5, "Slow", 64, 48);
    cam.port = -1;
    cam.sampling = 1;
    CameraStart(cam, &mainWindow);
    // Waiting for the first poll makes it very likely that the stop arrives while a 200 ms frame
    // call is still running.
    ASSERT_TRUE(camtest::WaitFor([] { return Polls() > 0; }));
    cam.sampling = 0;
    CameraStop(cam);
    const size_t begun = FakeJournal::CallsOf("camera", "GetFrame").size();
    const size_t ended = FakeJournal::CallsOf("camera", "GetFrameEnd").size();
    // A call is logged once when it begins and once when it ends, so equal counts mean that none
    // was in progress when CameraStop returned.
    EXPECT_EQ(begun, ended);
    cam.plugin->Stop();
    cam.plugin->Release();
    // Nothing polls the stopped plug-in afterwards (a late call would show within 300 ms).
    wxMilliSleep(300);
    EXPECT_EQ(begun, FakeJournal::CallsOf("camera", "GetFrame").size());
    EXPECT_EQ(ended, FakeJournal::CallsOf("camera", "GetFrameEnd").size());
}
