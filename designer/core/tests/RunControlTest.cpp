/*
 * Runs the project's start and stop operations on lanes, cameras, plugins and the board thread,
 * and judges them from outside. The evidence is corrected fields, thread pointers, captured
 * console text, and the calls journalled by net and FakeJournal. Where only the stop phase
 * matters, the journal is cleared after setup, so the expected lists hold nothing from the start.
 * Tests that start lanes also stop them before they end, so that no recognition thread outlives
 * its test.
 */
#include "BoardThread.h"
#include "GrabThread.h"
#include "LPRThread.h"
#include "PipelineFixture.h"
#include <wx/log.h>

namespace {
class RunControlTest : public PipelineFixture {};

// The warnings logged while it lives.
class WarningLog : public wxLog {
public:
    // SetActiveTarget returns the target it replaces. The destructor puts that back, otherwise
    // wxWidgets would keep a pointer to a destroyed log.
    WarningLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~WarningLog() override { wxLog::SetActiveTarget(previous_); }
    std::vector<std::string> warnings;

protected:
    // Overriding at this level receives the bare message, before any time stamp is added, so tests
    // can compare whole texts. Other levels are dropped.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Warning) warnings.push_back(std::string(msg.utf8_str()));
    }

private:
    wxLog* previous_;
};
}

TEST_F(RunControlTest, StartLanesCorrectsTheRecognitionSettings)
{
    // Inputs come first, then the expected values. DROIX and DROIY are kept from 0 to 300
    // inclusive; outside that they go back to 20 rather than to the nearest limit, so 301 gives
    // 20. HMIN is raised to at least 10, and an HMAX not above it becomes twice HMIN: 5 and 8 give
    // 10 and 20, 11 and 11 give 11 and 22, while 12 and 40 stay.
    struct Case { int droix, droiy, hmin, hmax; int ex, ey, emin, emax; } cases[] = {
        {-1, 301, 5, 8, 20, 20, 10, 20},
        {0, 300, 11, 11, 0, 300, 11, 22},
        {300, 0, 12, 40, 300, 0, 12, 40},
        {301, -5, 10, 10, 20, 20, 10, 20},
    };
    int id = 1;
    for (const Case& c : cases) {
        Lane& l = AddLane(id, wxString::Format("L%d", id));
        ++id;
        l.DROIX = c.droix; l.DROIY = c.droiy; l.HMIN = c.hmin; l.HMAX = c.hmax;
    }
    TheProject.StartLanes();
    // Lanes were added in table order, so lane i is checked against row i.
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) {
        const Lane& l = TheProject.lanes[i];
        const Case& c = cases[i];
        EXPECT_EQ(c.ex, l.DROIX) << i;
        EXPECT_EQ(c.ey, l.DROIY) << i;
        EXPECT_EQ(c.emin, l.HMIN) << i;
        EXPECT_EQ(c.emax, l.HMAX) << i;
        EXPECT_NE(nullptr, l.lprThread);
    }
    TheProject.StopLanes();
    // The pointers must be null again, so nothing can reach a stopped thread through its lane.
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) EXPECT_EQ(nullptr, TheProject.lanes[i].lprThread);
}

TEST_F(RunControlTest, StartLanesBringsEditedLanesIntoRange)
{
    WarningLog log;
    Lane& edited = AddLane(1, "Edited");
    // The smallest int is written as a subtraction because 2147483648 itself does not fit an int.
    edited.X1 = -2147483647 - 1; edited.Y1 = 0; edited.X2 = 2147483647; edited.Y2 = 5000;
    edited.shape = {{-9, 40}, {99999, 2000}};
    edited.HMIN = 2147483647; edited.HMAX = 100000; edited.BufferLen = 2147483647;
    // The control lane: every value set here is in range, so it must come through unchanged.
    Lane& fine = AddLane(2, "Fine");
    fine.X1 = 10; fine.Y1 = 20; fine.X2 = 900; fine.Y2 = 950; fine.shape = {{10, 20}, {900, 950}, {10, 950}};
    fine.HMIN = 14; fine.HMAX = 40; fine.BufferLen = 5;
    TheProject.StartLanes();
    const Lane& a = TheProject.lanes[0];
    // Unlike DROIX, coordinates move to the nearest limit of 0 to 1000: the smallest int becomes
    // 0, and 5000 becomes 1000. The shape's points follow the same rule one by one, so -9 becomes
    // 0 while 40 stays.
    EXPECT_EQ((std::vector<int>{a.X1, a.Y1, a.X2, a.Y2}), (std::vector<int>{0, 0, 1000, 1000}));
    EXPECT_EQ(a.shape, (ShapeList{{0, 40}, {1000, 1000}}));
    EXPECT_EQ(a.HMIN, 200);
    EXPECT_EQ(a.HMAX, 400);   // twice the largest minimum, no overflow
    EXPECT_EQ(a.BufferLen, 50);
    const Lane& b = TheProject.lanes[1];
    EXPECT_EQ((std::vector<int>{b.X1, b.Y1, b.X2, b.Y2, b.HMIN, b.HMAX, b.BufferLen}),
              (std::vector<int>{10, 20, 900, 950, 14, 40, 5}));
    // One warning covers all the bad fields of a lane, and the lane that was in range adds none.
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Lane \"Edited\": values out of range were brought into range"});
    TheProject.StopLanes();
}

TEST_F(RunControlTest, NetworkServicesOnlyForLanesWithAPort)
{
    // Set directly on the registry, not through StartRtspServer, which would put a "StartRtsp"
    // line into the journal compared below.
    net.registry.SetServerRunning(true);
    Lane& a = AddLane(1, "A");
    a.port = 8001; a.AutoDiscovery = 1; a.bitrate = 700;
    Lane& b = AddLane(2, "B");
    b.port = 8002;
    Lane& c = AddLane(3, "C");
    // Discovery is requested, but without a usable port the lane gets no stream, no SOAP thread
    // and no discovery.
    c.port = -1; c.AutoDiscovery = 1;
    TheProject.StartLanes();
    // Each lane is finished before the next begins: stream, then SOAP, then discovery if
    // requested. B has a port but no discovery, so it yields two lines.
    EXPECT_EQ((std::vector<std::string>{"Add A 700", "Soap A 8001 700", "Discovery A 8001 3702", "Add B 0",
                                        "Soap B 8002 0"}),
              net.Calls());
    EXPECT_EQ(2, net.liveSoap.load());
    EXPECT_EQ(1, net.liveDiscovery.load());
    EXPECT_EQ(nullptr, TheProject.lanes[2].soapThread);

    net.ClearCalls();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    TheProject.StopLanes();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The third lane prints only its recognition line because it has no port. Standard error is
    // compared whole, while standard output is only searched for the stop message.
    EXPECT_EQ("Stop lpr thread\nRemove h264 stream\nStop soap\nStop lpr thread\nRemove h264 stream\nStop soap\n"
              "Stop lpr thread\n",
              err);
    EXPECT_NE(std::string::npos, out.find("LPR STOPPED\n"));
    EXPECT_EQ(0, net.liveSoap.load());
    EXPECT_EQ(0, net.liveDiscovery.load());
    EXPECT_EQ(0, net.registry.HasLiveStream("A"));
    // The stream is removed before its SOAP thread is stopped, lane by lane.
    EXPECT_EQ((std::vector<std::string>{"Remove A", "SoapStop A", "Remove B", "SoapStop B"}), net.Calls());
}

TEST_F(RunControlTest, StoppingLanesThatNeverRanStillReports)
{
    AddLane(1, "A");
    AddLane(2, "B").port = 9000;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    TheProject.StopLanes();
    EXPECT_EQ("LPR STOPPED\nLPR STOPPED\n", testing::internal::GetCapturedStdout());
    // The network lines depend on the lane's port, not on a running service: B prints them
    // although nothing was started, and A does not.
    EXPECT_EQ("Stop lpr thread\nStop lpr thread\nRemove h264 stream\nStop soap\n", testing::internal::GetCapturedStderr());
    // an empty project: every operation returns at once
    TheProject.Clear();
    EXPECT_EQ(0, TheProject.StartLanes());
    EXPECT_EQ(0, TheProject.StopLanes());
    EXPECT_EQ(0, TheProject.StopCameras());
}

TEST_F(RunControlTest, StopCamerasStopsOnlySamplingCameras)
{
    Camera& sampling = AddCamera(1, "Cam1", 64, 48);
    Camera& idle = AddCamera(2, "Cam2", 64, 48);
    // Builds by hand the state of a running camera. The thread's fields are filled in before Run,
    // so the new thread cannot find them half set.
    sampling.plugin->Start(nullptr);
    sampling.sampling = 1;
    sampling.grabThread = new GrabThread(PipelineClock());
    sampling.grabThread->cameraId = 1;
    sampling.grabThread->camera = sampling.plugin;
    sampling.grabThread->cameraName = "Cam1";
    sampling.grabThread->Run();
    FakeJournal::Clear();
    TheProject.StopCameras();
    EXPECT_EQ(nullptr, sampling.grabThread);
    EXPECT_EQ(0, sampling.sampling);
    std::vector<std::string> ops;
    // Other camera calls are filtered out, leaving the order of Stop before Release. A single pair
    // also shows that the idle camera was left alone.
    for (const FakeCall& c : FakeJournal::CallsOf("camera"))
        if (c.op == "Stop" || c.op == "Release") ops.push_back(c.op);
    EXPECT_EQ((std::vector<std::string>{"Stop", "Release"}), ops);
    EXPECT_EQ(0, idle.sampling);
    EXPECT_EQ((std::vector<std::string>{"Remove Cam1"}), net.Calls());
}

TEST_F(RunControlTest, CloseAllPluginsKindByKind)
{
    testing::internal::CaptureStdout();
    TheProject.CloseAllPlugins();
    // The headings appear even when there is nothing to close.
    EXPECT_EQ("Close cameras\nClose integrators\nClose boards\nClose triggers\nClose postprocs\n",
              testing::internal::GetCapturedStdout());

    AddCamera(1, "Cam1", 64, 48);   // not sampling: skipped
    AddIntegrator(1, "Int1");
    AddProcessor(4, "P4", "Int1");
    TheProject.AddBoard(2, "B2", "FakeBoard", "");
    TheProject.AddTrigger(3, "T3", "FakeTrigger", "");
    FakeJournal::Clear();
    testing::internal::CaptureStdout();
    TheProject.CloseAllPlugins();
    // The text is not needed, but the capture must be ended to give standard output back.
    testing::internal::GetCapturedStdout();
    std::vector<std::string> stops;
    for (const FakeCall& c : FakeJournal::Calls())
        if (c.op == "Stop" || c.op == "Release") stops.push_back(c.plugin + " " + c.op + " " + c.args);
    // Plugins stop in the order of the headings. Each entry joins plugin, operation and arguments
    // with spaces, so the board, which has no arguments, ends in a space. No Release is expected
    // here.
    EXPECT_EQ((std::vector<std::string>{"integrator Stop   -1", "board Stop ", "trigger Stop T3 3", "processor Stop P4 4"}),
              stops);
}

TEST_F(RunControlTest, BoardThreadRestartAndStop)
{
    // Stopping with no thread running must be harmless and leave the pointer null.
    TheProject.StopBoardThread();
    EXPECT_EQ(nullptr, TheProject.boardThread);
    TheProject.RestartBoardThread();
    BoardThread* first = TheProject.boardThread;
    ASSERT_NE(nullptr, first);
    TheProject.RestartBoardThread();
    // Only checked for null: a new thread could be given the address of an old one, so comparing
    // with first would prove nothing.
    EXPECT_NE(nullptr, TheProject.boardThread);
    TheProject.StopBoardThread();
    EXPECT_EQ(nullptr, TheProject.boardThread);
}
