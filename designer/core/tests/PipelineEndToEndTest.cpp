// The road of a read through the whole pipeline: record files written by the savers, a
// project loaded from them, lanes started, a fake camera sampling, the fake reader reading,
// and the CSV log, integrator, post-processors, main window and recent results receiving
// it; then the edit cycle of the designer many times over, and the close.
#include <chrono>
#include <dirent.h>
#include <thread>
#include <opencv2/core.hpp>
#include "CameraRunControl.h"
#include "BoardThread.h"
#include "GrabThread.h"
#include "LPRThread.h"
#include "LprCsvLog.h"
#include "PipelineFixture.h"
#include "ResultSummary.h"

namespace {
int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Waits until pred holds; false after a minute, so that a fault fails instead of hanging.
template <class Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 30000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

size_t Lines(const std::string& text)
{
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class PipelineEndToEnd : public PipelineFixture {
protected:
    // What the main window does with each result message.
    void TakeResults(size_t& taken)
    {
        const auto messages = mainWindow.Messages(ID_LPR_RESULT);
        for (; taken < messages.size(); ++taken) {
            const ResultSummaryFields f =
                SplitResultSummary(wxString::FromUTF8(messages[taken].text.c_str()), wxDateTime::Now());
            TheProject.AddLPRResult(f.plate, f.integratorName, f.imageFile, f.extraText, f.countryId, f.isoCountry,
                                    f.direction, f.x, f.y, f.width, f.height, f.time);
        }
    }
    std::string LogOf(const char* lane)
    {
        return ReadFile(tmp.path() + "/LPR_Logs/" + std::string(LprLogFileName(lane, wxDateTime::Now()).utf8_str()));
    }
    void WriteProjectFiles()
    {
        Camera& cam = AddCamera(7, "Cam1", 320, 240);
        cam.port = 8600;
        cam.FPS = 5;
        Lane& l1 = AddLane(1, "L1");   // no trigger: the motion detector gates it
        l1.X2 = 500;
        l1.shape = ShapeFromBox(0, 0, 500, 1000);
        l1.CreateLogs = 1;
        l1.DROIX = 0; l1.DROIY = 0;
        Lane& l2 = AddLane(2, "L2");   // trigger that always reads, overlay stream on a port
        l2.X1 = 500;
        l2.shape = ShapeFromBox(500, 0, 1000, 1000);
        l2.CreateLogs = 1;
        l2.trigname = "T1";
        l2.port = 8601;
        l2.FPS = 50;
        AddIntegrator(3, "Int1");
        AddProcessor(4, "P1", "Int1");
        ASSERT_GT(TheProject.AddBoard(5, "B1", "FakeBoard", ""), 0);
        ASSERT_EQ(0, TheProject.AddTrigger(6, "T1", "FakeTrigger", ""));
        TheProject.SaveLane();
        ASSERT_EQ(0, TheProject.SaveBoard());
        ASSERT_EQ(0, TheProject.SaveTrigger());
        ASSERT_EQ(0, TheProject.SaveCamera());
        ASSERT_EQ(0, TheProject.SaveIntegrator());
        ASSERT_EQ(0, TheProject.SaveProcessor());
        TheProject.CloseAllPlugins();
        TheProject.Clear();
    }
    void Load()
    {
        ASSERT_EQ(0, TheProject.LoadTrigger());
        ASSERT_EQ(0, TheProject.LoadIntegrator());
        ASSERT_EQ(0, TheProject.LoadProcessor());
        ASSERT_EQ(0, TheProject.LoadLane());
        ASSERT_EQ(0, TheProject.LoadBoard());
        ASSERT_EQ(0, TheProject.LoadCamera());
        ASSERT_EQ(2u, TheProject.lanes.GetCount());
        ASSERT_EQ(1u, TheProject.cameras.GetCount());
    }
};
}

TEST_F(PipelineEndToEnd, ReadsTravelTheWholeRoadAndEditCyclesLeaveNoThreadBehind)
{
    net.registry.SetServerRunning(true);
    FakeScript::SetIntegratorSummary("%PLATE%::%NAME%::%TIME%::%PLATE%.jpg::x::380::I::0::1::2::3::4");
    FakeScript::SetLprReads({[] {
        FakeRead r;
        r.plate = "AB123CD";
        r.score = 497;
        r.rect[0] = 2; r.rect[1] = 2; r.rect[2] = 40; r.rect[3] = 12;
        r.charHeight = 14;
        r.info = "<NUMROW>1<\\NUMROW><CLAB>I<\\CLAB><PERC>90<\\PERC>";
        return r;
    }()});
    // OpenCV would start a pool of workers of its own, as many as the load lets it, and keep
    // them: without it every thread counted after the close is one of ours.
    cv::setNumThreads(0);
    // A sanitizer's own helper thread starts with the first thread a program makes: one
    // started and joined here brings it in before the count.
    std::thread([] {}).join();
    const int threadsBefore = ThreadCount();

    WriteProjectFiles();
    if (HasFatalFailure()) return;
    Load();
    if (HasFatalFailure()) return;
    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);

    // Both lanes read: the triggered one every frame, the motion-gated one when the square moves.
    ASSERT_TRUE(WaitFor([&] { return Lines(LogOf("L1")) >= 4 && Lines(LogOf("L2")) >= 4; }));
    ASSERT_TRUE(WaitFor([&] { return FakeJournal::CallsOf("processor", "ProcessTransit").size() >= 6; }));
    TheProject.StopCameras();
    TheProject.StopLanes();

    for (const char* lane : {"L1", "L2"}) {
        const std::string log = LogOf(lane);
        EXPECT_EQ(0u, log.find(std::string(kLprLogHeader) + "\n")) << lane;
        EXPECT_NE(std::string::npos, log.find(";AB123CD;14;1;NORES;NORES;NORES;0;0;90;I\n")) << lane;
    }
    // Each lane's frame reaches the integrator before its results.
    const std::vector<FakeCall> calls = FakeJournal::CallsOf("integrator");
    bool frameSeen = false;
    for (const FakeCall& c : calls) {
        if (c.op == "ProcessFrame") frameSeen = true;
        if (c.op == "ProcessResult") {
            EXPECT_TRUE(frameSeen);
            if (c.args.compare(0, 8, "AB123CD ") == 0) {
                EXPECT_EQ(" 14 -1 71 <NUMROW>1<\\NUMROW><CLAB>I<\\CLAB><PERC>90<\\PERC>",
                          c.args.substr(c.args.find(" 14 ")));
            }
        }
    }
    for (const FakeCall& t : FakeJournal::CallsOf("processor", "ProcessTransit")) {
        EXPECT_EQ(0u, t.args.find("AB123CD|AB123CD.jpg|")) << t.args;
        EXPECT_NE(std::string::npos, t.args.find("|Int1|"));
    }
    size_t taken = 0;
    TakeResults(taken);
    {
        wxMutexLocker l(ResultsMutex);
        ASSERT_FALSE(TheProject.recentResults.empty());
        EXPECT_LE(TheProject.recentResults.size(), 20u);
        EXPECT_EQ("AB123CD", TheProject.recentResults.back().plate);
        EXPECT_EQ("AB123CD.jpg", TheProject.recentResults.back().imageFile);
        EXPECT_EQ(380, TheProject.recentResults.back().countryId);
        EXPECT_EQ(4, TheProject.recentResults.back().box[3]);
    }
    // The overlay lane streamed; the camera stream was registered.
    EXPECT_FALSE(net.CallsStarting("Push L2 ").empty());
    EXPECT_FALSE(net.CallsStarting("Soap L2 8601").empty());

    // The designer's edit cycle, with the camera sampling again now and then.
    const int liveWhileStopped = FakeJournal::LiveObjects();   // prototypes and item instances
    TheProject.StartLanes();
    for (int cycle = 0; cycle < 50; ++cycle) {
        if (cycle % 10 == 0) {
            TheProject.cameras[0].sampling = 1;
            CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
        }
        TheProject.StopCameras();
        TheProject.StopLanes();
        TheProject.lanes[0].BufferLen = 5 + cycle % 3;   // the change
        TheProject.StartLanes();
        TheProject.RestartBoardThread();
        EXPECT_EQ(0, TheProject.cameras[0].sampling);
        EXPECT_EQ(nullptr, TheProject.cameras[0].grabThread);
        for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) EXPECT_NE(nullptr, TheProject.lanes[i].lprThread);
        EXPECT_EQ(1, net.liveSoap.load()) << "one SOAP thread for the one lane with a port";
        EXPECT_NE(nullptr, TheProject.boardThread);
    }
    // Close.
    TheProject.StopBoardThread();
    TheProject.StopCameras();
    TheProject.StopLanes();
    EXPECT_EQ(liveWhileStopped, FakeJournal::LiveObjects()) << "every stopped reader was released";
    testing::internal::CaptureStdout();
    TheProject.CloseAllPlugins();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, net.liveSoap.load());
    EXPECT_EQ(0, net.liveDiscovery.load());
    EXPECT_EQ(nullptr, TheProject.boardThread);
    // Not one thread of ours is left behind.
    const int threadsAfter = ThreadCount();
    EXPECT_EQ(threadsAfter, threadsBefore);
    TheProject.Clear();
}
