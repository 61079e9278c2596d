// Start-up and close of the main window, with fake plug-ins and recording seams.
#include <wx/menu.h>

#include "CameraRunControl.h"
#include "FrameFixture.h"
#include "LaneLPRResult.h"
#include "LPRList.h"
#include "ViewFrame.h"
#include "platform/NvrBridge.h"

namespace {
// Works on its own copy, so the recorded calls stay as they are and uses can be nested to drop
// several names.
std::vector<std::string> Without(std::vector<std::string> calls, const std::string& name)
{
    calls.erase(std::remove(calls.begin(), calls.end(), name), calls.end());
    return calls;
}
}

TEST_F(FrameTest, StartUpByModeAndLogin)
{
    // The last two cases both have a service present. With the login refused it is not even looked
    // for, so runtimeServiceFound stays false and the timer that closes the window exists instead.
    struct Case {
        int mode;
        bool login, service;
        std::vector<std::string> calls;
        int refused;
    } cases[] = {
        {0, true, false, {"StartupLogin", "EndRuntimeProcesses", "EndWizardProcess", "FindRuntimeService"}, 0},
        {1, true, true,
         {"StartupLogin", "EndRuntimeProcesses", "EndWizardProcess", "FindRuntimeService", "StopRuntimeService"}, 0},
        // Without the start-up login: processes and service as after a passed one.
        {2, false, true, {"EndRuntimeProcesses", "EndWizardProcess", "FindRuntimeService", "StopRuntimeService"}, 0},
        // Refused: nothing of the runtime is touched.
        {0, false, true, {"StartupLogin"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        hooks.calls.clear();
        hooks.loginPassed = c.login;
        hooks.serviceFound = c.service;
        Make(c.mode);
        EXPECT_EQ(c.calls, hooks.calls);
        EXPECT_EQ(c.refused, frame->loginRefused);
        EXPECT_EQ(c.service && !c.refused, frame->runtimeServiceFound);
        EXPECT_EQ(c.refused == 1, frame->closeTimer != nullptr);
        // Destroying a top-level window is put off until events are handled. RunPending()
        // therefore finishes this frame before the next pass makes another, and the pointer is
        // cleared so that nothing uses the old one.
        frame->Destroy();
        frame = nullptr;
        RunPending();
    }
}

TEST_F(FrameTest, StartsInTheNoProjectStateWithItsServices)
{
    // Emptied before the start, so that the first entry found below comes from this window.
    ClearNvrJournal();
    // TheProject outlives a single window, so the test compares the count before and after and
    // expects no fixed number.
    const size_t cameraTypes = TheProject.cameraManager.GetCount();
    Make();
    EXPECT_EQ(MyFrame::kBaseTitle, frame->GetTitle());
    EXPECT_EQ(wxSize(800, 600), frame->GetSize());
    EXPECT_EQ(nullptr, frame->GetStatusBar());
    // Plug-in lists scanned from the start folder.
    EXPECT_GT(TheProject.cameraManager.GetCount(), cameraTypes);
    EXPECT_EQ((std::vector<std::string>{"StartRtsp"}), ServiceCalls());
    ASSERT_FALSE(NvrJournal().empty());
    EXPECT_EQ("VbInit", NvrJournal().front().name);
    ASSERT_NE(nullptr, frame->accessTimer);
    EXPECT_TRUE(frame->accessTimer->IsRunning());
    EXPECT_EQ(60000, frame->accessTimer->GetInterval());
    EXPECT_EQ(nullptr, frame->closeTimer);
    EXPECT_NE(nullptr, frame->checkDBThread);

    wxMenuBar* bar = frame->GetMenuBar();
    // The number of menus is asserted first because the loops below address them by position.
    ASSERT_EQ(4u, bar->GetMenuCount());
    EXPECT_TRUE(bar->IsEnabledTop(0));
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(bar->IsEnabledTop(i)) << i;
    // These commands work without a project. The second group acts on an open one and has to stay
    // disabled until there is one.
    for (int id : {ID_MENU_NEW_PROJECT, ID_MENU_LOAD_PROJECT, ID_MENU_DOWNLOAD_PROJECT, ID_MENU_LOGIN_PARAMETERS,
                   ID_MENU_BLOCK_WINDOW, ID_MENU_EXIT})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    for (int id : {ID_MENU_CLOSE_PROJECT, ID_MENU_UPLOAD_PROJECT, ID_MENU_EXPORT_PROJECT, ID_MENU_IMPORT_PROJECT,
                   ID_MENU_MODIFY_PROJECT, ID_MENU_SAVE_PROJECT})
        EXPECT_FALSE(bar->IsEnabled(id)) << id;
    EXPECT_FALSE(frame->lprList->IsEnabled());
    EXPECT_FALSE(frame->viewer->IsShown());
    // The windows the worker threads and plug-ins reach.
    EXPECT_EQ(frame, TheProject.mainFrameSink);
    EXPECT_EQ(frame, TheProject.lprEventSink);
    EXPECT_EQ(static_cast<wxWindow*>(frame->viewer), TheProject.viewerWindow);
}

TEST_F(FrameTest, RefusedLoginClosesAfterASecondWithoutQuestionsOrLayout)
{
    hooks.loginPassed = false;
    // A service is there to be found, so its absence from the recorded calls shows that the
    // refusal came first.
    hooks.serviceFound = true;
    const size_t boardTypes = TheProject.boardManager.GetCount();
    Make(0);
    EXPECT_GT(TheProject.boardManager.GetCount(), boardTypes) << "plug-ins are still loaded";
    ASSERT_NE(nullptr, frame->closeTimer);
    EXPECT_TRUE(frame->closeTimer->IsRunning());
    EXPECT_EQ(1000, frame->closeTimer->GetInterval());
    EXPECT_EQ(MyFrame::kBaseTitle, frame->GetTitle());
    // The timer is fired by hand, which spares the test the wait of one second.
    frame->closeTimer->Notify();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(prompts.Asked().empty());
    // The layout was never set up after the refused login, and closing must not write one.
    EXPECT_FALSE(FileExists(start.file("layout.ini")));
    EXPECT_EQ((std::vector<std::string>{"StartupLogin"}), hooks.calls);
    // Its own threads and the RTSP server were still taken down.
    EXPECT_EQ(nullptr, frame->checkDBThread);
    EXPECT_EQ(nullptr, frame->accessTimer);
    EXPECT_EQ((std::vector<std::string>{"StartRtsp", "RemoveAll", "StopRtsp"}), ServiceCalls());
}

TEST_F(FrameTest, ExitAnsweredNoStopsNothingAndAsksAgainNextTime)
{
    Make();
    // A project is open, yet only the exit question is expected at first: a No there has to come
    // before any question about saving.
    TheProject.projectOpen = 1;
    prompts.Expect("message", "Exit?", "no");
    CloseBox();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(frame->accessTimer && frame->accessTimer->IsRunning());
    EXPECT_NE(nullptr, frame->checkDBThread);
    EXPECT_EQ((std::vector<std::string>{"StartRtsp"}), ServiceCalls());
    EXPECT_FALSE(FileExists(start.file("layout.ini")));

    // The refusal is not remembered. The second close starts again with the exit question and only
    // then asks about the project.
    prompts.Expect("message", "Exit?", "yes");
    prompts.Expect("message", "Save Changes?", "no");
    CloseBox();
    EXPECT_TRUE(ended);
}

TEST_F(FrameTest, CloseStopsProducersBeforeWritingAndAsksTheRestartQuestion)
{
    hooks.serviceFound = true;
    Make();
    // An open project with a sampling camera, a running lane and items of every kind.
    Camera cam;
    cam.id = 1;
    cam.name = "Cam1";
    cam.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(nullptr, cam.plugin);
    TheProject.cameras.Add(cam);
    Lane lane;
    lane.id = 1;
    lane.name = "L1";
    lane.camname = "Cam1";
    lane.lprlib = "FakeLPR";
    lane.X2 = lane.Y2 = 1000;
    lane.HMIN = 12;
    lane.HMAX = 40;
    lane.BufferLen = 5;
    TheProject.lanes.Add(lane);
    TheProject.AddBoard(2, "B2", "FakeBoard", "");
    ASSERT_EQ(1u, TheProject.boards.GetCount());
    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    // Sampling is switched on and the grab thread started, so that the close has a camera to stop.
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], frame);
    TheProject.projectOpen = 1;

    // When the first file is written, every producer has stopped.
    bool checkedBeforeWrite = false;
    // This check and the one in beforeRemoveAll fix the order from two sides. At RemoveAll the
    // threads are gone and layout.ini is not there yet; at the save question it has been written.
    prompts.onQuestion = [&](const ScriptedPrompts::Question& q) {
        if (q.text != "Save Changes?") return;
        checkedBeforeWrite = true;
        EXPECT_TRUE(FileExists(start.file("layout.ini")));
    };
    // Runs in the middle of the close. A null pointer means that a thread has been ended and given
    // up, so nothing can still add results while files are written.
    net.beforeRemoveAll = [&] {
        EXPECT_FALSE(FileExists(start.file("layout.ini")));
        EXPECT_EQ(nullptr, TheProject.boardThread);
        EXPECT_EQ(nullptr, TheProject.cameras[0].grabThread);
        EXPECT_EQ(nullptr, TheProject.lanes[0].lprThread);
        EXPECT_EQ(nullptr, frame->checkDBThread);
        EXPECT_EQ(nullptr, frame->accessTimer);
        const std::vector<std::string> cameraOps = FakeJournal::Ops("camera");
        EXPECT_NE(cameraOps.end(), std::find(cameraOps.begin(), cameraOps.end(), "Stop"));
        EXPECT_FALSE(FakeJournal::CallsOf("board", "Stop").empty());
    };
    prompts.Expect("message", "Exit?", "yes");
    prompts.Expect("message", "Save Changes?", "no");
    prompts.Expect("message", "Restart Dorvane-Runtime service?", "yes");
    // Drops the entry made at start-up, so that the journal holds only what the close does.
    ClearNvrJournal();
    const std::uint32_t before = clock.Tick();
    testing::internal::CaptureStdout();
    CloseBox();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended);
    // The checks inside the callbacks count only if the callbacks ran, and these two flags prove
    // it.
    EXPECT_TRUE(checkedBeforeWrite);
    EXPECT_TRUE(net.removeAllSeen);
    // The save question answered No saves nothing; the restart question still came.
    EXPECT_EQ((std::vector<std::string>{"FindRuntimeService", "StopRuntimeService", "StartRuntimeService"}),
              Without(Without(hooks.calls, "EndRuntimeProcesses"), "EndWizardProcess"));
    const size_t vb = out.find("VB Cleanup\n"), destroy = out.find("Destroy\n");
    // Both lines must have been found before their positions are compared, as npos would be an
    // ordinary large number there.
    ASSERT_NE(std::string::npos, vb);
    ASSERT_NE(std::string::npos, destroy);
    EXPECT_LT(vb, destroy);
    // "Destroy" and its line end are 8 characters, so the output must end exactly 8 after the
    // start of that line.
    EXPECT_EQ(out.size(), destroy + 8) << "Destroy is the last line";
    ASSERT_EQ(1u, NvrJournal().size());
    EXPECT_EQ("VbCleanup", NvrJournal()[0].name);
    EXPECT_GE(clock.Tick() - before, 1000u) << "the close waits a second before the restart question";
}

TEST_F(FrameTest, AFailedSaveAtExitIsShownBeforeTheEndAndAskedAgain)
{
    // Only the first save fails. After "yes" the second attempt succeeds, which makes 2 calls;
    // after "no" it stays at 1 and the program ends without saving.
    struct Case {
        const char* retry;   // the answers to "not saved, try again?", in order
        int saves;
    } cases[] = {{"yes", 2}, {"no", 1}};
    InstallPromptsLog();   // warnings reach the user as in the program
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retry);
        hooks.calls.clear();
        ended = false;
        Make();
        TheProject.projectOpen = 1;
        hooks.failingSaves = 1;
        prompts.Expect("message", "Exit?", "yes");
        prompts.Expect("message", "Save Changes?", "yes");
        // The reason comes first, then the question; the program has not ended yet.
        prompts.onQuestion = [this](const ScriptedPrompts::Question& q) {
            // The warning has to appear while the program is still running, since a message after
            // the end would not reach the user.
            if (q.text == "Cannot save lanes file") {
                EXPECT_FALSE(ended);
            }
        };
        prompts.Expect("message", "Cannot save lanes file", "ok");
        prompts.Expect("message", "The project was not saved. Try again?\nNo ends the program without saving.", c.retry);
        CloseBox();
        // The callback is removed once the close is over, so that it does not look at questions of
        // the next pass.
        prompts.onQuestion = nullptr;
        EXPECT_TRUE(ended);
        EXPECT_EQ(c.saves, std::count(hooks.calls.begin(), hooks.calls.end(), "SaveProject"));
        // Every scripted answer must have been used; one left over would mean that a question was
        // not asked.
        EXPECT_EQ(0u, prompts.Pending());
        frame->Destroy();
        frame = nullptr;
        RunPending();
        unlink(start.file("layout.ini").c_str());
    }
    // SetActiveTarget() hands back the previous target, which then belongs to the caller, so it is
    // deleted here while the new one takes over.
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

TEST_F(FrameTest, SaveQuestionOnlyWithAnOpenProject)
{
    struct Case {
        int open;
        const char* answer;
        bool saved;
    } cases[] = {{0, nullptr, false}, {1, "yes", true}, {1, "no", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        hooks.calls.clear();
        ended = false;
        Make();
        TheProject.projectOpen = c.open;
        prompts.Expect("message", "Exit?", "yes");
        // With no project open no save answer is scripted.
        if (c.answer) prompts.Expect("message", "Save Changes?", c.answer);
        CloseBox();
        EXPECT_TRUE(ended);
        const bool saved = std::find(hooks.calls.begin(), hooks.calls.end(), "SaveProject") != hooks.calls.end();
        EXPECT_EQ(c.saved, saved);
        EXPECT_TRUE(FileExists(start.file("layout.ini")));
        EXPECT_EQ(0u, prompts.Pending());
        frame->Destroy();
        frame = nullptr;
        RunPending();
        // The next pass checks that the file exists, and a file left from this one would let that
        // check pass without anything having been written.
        unlink(start.file("layout.ini").c_str());
    }
}
