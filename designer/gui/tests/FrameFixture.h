/*
 * Drives a real main window inside the test process, with its outside effects replaced by
 * recorders. SetUp links the fake plug-ins into a temporary start folder, resets the shared
 * project and installs the prompts, video services and clock globally. Make then hands the window
 * its hooks and the same clock, and has to come before StopCheckThread, CloseBox or Menu, which
 * use the frame unchecked. Tests send events and compare the recorded calls. TearDown stops the
 * project's threads before it destroys the window, and withdraws the replacements last.
 */
#pragma once
// A main window on the fake plug-ins' program tree, with scripted prompts, recording shell
// hooks and network video services, and the manual clock.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/log.h>

#include "CheckDBThread.h"
#include "FakeControl.h"
#include "GuiTestSupport.h"
#include "MyFrame.h"
#include "NetVideoServices.h"
#include "PipelineClock.h"
#include "Project.h"
#include "RecordingNetVideo.h"
#include "ScriptedPrompts.h"
#include "ShellHooks.h"
#include "Viewer.h"
#include "platform/Tick.h"
#include "DorvTestPaths.h"

// Every hook is written to calls before its answer is chosen, so a test can check the order and
// steer the answers through the public fields.
class RecordingHooks : public ShellHooks {
public:
    bool loginPassed = true;
    bool serviceFound = false;
    std::vector<std::string> calls;
    // Runs inside the hook, after the call is recorded but before the answer is read: a change it
    // makes to loginPassed or serviceFound already counts for that same call.
    std::function<void(const std::string&)> onCall;

    bool StartupLogin(MyFrame&) override { return Rec("StartupLogin"), loginPassed; }
    void EndRuntimeProcesses() override { Rec("EndRuntimeProcesses"); }
    void EndWizardProcess() override { Rec("EndWizardProcess"); }
    bool FindRuntimeService() override { return Rec("FindRuntimeService"), serviceFound; }
    void StopRuntimeService() override { Rec("StopRuntimeService"); }
    void StartRuntimeService() override { Rec("StartRuntimeService"); }
    void RunCommand(MyFrame&, int id) override { Rec("RunCommand " + std::to_string(id)); }
    // Each failing save logs its reason as the real one does.
    int failingSaves = 0;
    // Counts failingSaves down: with 2, the first two saves warn and return false, and the third
    // returns true.
    bool SaveProject(MyFrame&) override
    {
        Rec("SaveProject");
        if (failingSaves <= 0) return true;
        --failingSaves;
        wxLogWarning("Cannot save lanes file");
        return false;
    }
    void StartTransfer(MyFrame&, int mode, const wxString& address) override
    {
        Rec("StartTransfer " + std::to_string(mode) + " " + std::string(address.utf8_str()));
    }
    void RuntimeLinkResult(MyFrame&, int id, int mode) override
    {
        Rec("RuntimeLinkResult " + std::to_string(id) + " " + std::to_string(mode));
    }
    void AccessTimer(MyFrame&) override { Rec("AccessTimer"); }
    void AddRoi(MyFrame&) override { Rec("AddRoi"); }

private:
    void Rec(const std::string& s)
    {
        calls.push_back(s);
        if (onCall) onCall(s);
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_WX();
        ASSERT_FALSE(start.path().empty());
        // The fake plug-ins as the program tree's plug-in folders.
        ASSERT_EQ(0, symlink((DORV_TEST_BIN_DIR + "/fakes/plugin").c_str(), start.file("plugin").c_str()));
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.projectOpen = 0;
        TheProject.SetStartFolder(start.wx());
        TheProject.projectFolder = start.wx();
        {
            wxMutexLocker l(SelectionMutex);
            TheProject.shownLaneId = -1;
            TheProject.viewedCameraId = -1;
        }
        SetPrompts(&prompts);
        SetNetVideoServices(&net);
        SetPipelineClock(&clock);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp skipped or failed, so without the toolkit nothing here may
        // be touched.
        if (!WxTestEnvironment::Ready()) return;
        TheProject.StopBoardThread();
        TheProject.StopCameras();
        TheProject.StopLanes();
        // Destroy only schedules a top-level window for deletion; RunPending lets that happen
        // while the prompts, services and clock are still installed.
        if (frame) frame->Destroy();
        frame = nullptr;
        RunPending();
        TheProject.Clear();
        TheProject.projectOpen = 0;
        SetPrompts(nullptr);
        SetNetVideoServices(nullptr);
        SetPipelineClock(nullptr);
        EXPECT_EQ(0u, prompts.Pending()) << "questions the script expected were never asked";
    }

    MyFrame* Make(int mode = 2)
    {
        MyFrameServices s;
        s.hooks = &hooks;
        s.clock = &clock;
        // Only sets a flag, so the test process outlives the window's request to end.
        s.endProcess = [this] { ended = true; };
        frame = new MyFrame(mode, s);
        return frame;
    }
    // Waits for the database check thread's first report and stops the thread, so that
    // status messages of the test are the only ones.
    void StopCheckThread()
    {
        while (frame->checkDBThread->Cycles() < 1) wxMilliSleep(5);
        // For a joinable thread Delete waits until it has ended, so the object is freed only
        // afterwards.
        frame->checkDBThread->Delete();
        delete frame->checkDBThread;
        frame->checkDBThread = nullptr;
        // Handles what the thread had already queued, which could otherwise overwrite a later
        // status message.
        RunPending();
    }
    // A close request as the window's close box makes it.
    void CloseBox()
    {
        wxCloseEvent e(wxEVT_CLOSE_WINDOW, frame->GetId());
        e.SetEventObject(frame);
        // Lets the handler refuse the close, as when the user declines.
        e.SetCanVeto(true);
        frame->ProcessWindowEvent(e);
    }
    void Menu(int id)
    {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(frame);
        frame->ProcessWindowEvent(e);
    }
    // The calls to the network video services, without the test stream's pictures.
    std::vector<std::string> ServiceCalls()
    {
        std::vector<std::string> out;
        for (const std::string& c : net.Calls())
            if (c.compare(0, 5, "Push ") != 0) out.push_back(c);
        return out;
    }
    bool FileExists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    TestFolder start;
    ScriptedPrompts prompts{[](const std::string& what) { ADD_FAILURE() << what; }};
    RecordingHooks hooks;
    RecordingNetVideo net;
    ManualClock clock{1000};
    MyFrame* frame = nullptr;
    bool ended = false;
};
