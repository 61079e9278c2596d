#pragma once
// The configuration dialogs and panes on the fake plug-ins: scripted prompts (warnings
// reach them through the log), a main window that records what is queued to it, and a halt
// that journals each halt and resume before it does the real one.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/log.h>

#include "FakeControl.h"
#include "GuiTestSupport.h"
#include "MessageIds.h"
#include "NetVideoServices.h"
#include "PaneEvents.h"
#include "PipelineClock.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "RecordingNetVideo.h"
#include "ScriptedPrompts.h"
#include "UiPrompts.h"

// Stands in for the main window: every event queued to it, in order.
class RecordingMainWindow : public wxEvtHandler {
public:
    struct Entry {
        int id;
        bool broadcast;   // EVT_BROADCAST_ROI_UPDATE rather than a message
    };
    void QueueEvent(wxEvent* event) override
    {
        {
            std::lock_guard<std::mutex> l(mutex_);
            entries_.push_back({event->GetId(), event->GetEventType() == EVT_BROADCAST_ROI_UPDATE});
        }
        delete event;
    }
    // Message ids in order; a broadcast shows as "roi<id>".
    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> l(mutex_);
        std::vector<std::string> out;
        for (const Entry& e : entries_) out.push_back(e.broadcast ? "roi" + std::to_string(e.id) : std::to_string(e.id));
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> l(mutex_);
        entries_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

class JournalledHalt : public ProjectHalt {
public:
    std::vector<std::string> journal;
    void Halt() override
    {
        journal.push_back("halt");
        ProjectHalt::Halt();
    }
    void Resume(wxEvtHandler* sink) override
    {
        journal.push_back("resume");
        ProjectHalt::Resume(sink);
    }
};

// The program tree whose plug-ins the dialogs offer: the fakes, unless a test program names
// another (the built program's own, for real peers).
#ifndef DORV_DIALOG_PLUGIN_TREE
#define DORV_DIALOG_PLUGIN_TREE DORV_FAKES_DIR
#endif

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_WX();
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.SetStartFolder(DORV_DIALOG_PLUGIN_TREE);
        static bool scanned = false;
        if (!scanned) {
            TheProject.cameraManager.InitList();
            TheProject.lprManager.InitList();
            TheProject.triggerManager.LoadPlugin();
            TheProject.integratorManager.LoadPlugin();
            TheProject.processorManager.LoadPlugin();
            TheProject.boardManager.LoadPlugin();
            scanned = true;
        }
        TheProject.startFolder = folder.wx();
        TheProject.projectFolder = folder.wx();
        TheProject.mainFrameSink = &mainWindow;
        TheProject.lprEventSink = &mainWindow;
        {
            wxMutexLocker l(SelectionMutex);
            TheProject.shownLaneId = -1;
            TheProject.viewedCameraId = -1;
        }
        SetPrompts(&prompts);
        InstallPromptsLog();
        SetNetVideoServices(&net);
        SetProjectHalt(&halt);
        parent = new wxFrame(nullptr, wxID_ANY, "parent", wxDefaultPosition, wxSize(420, 700));
    }
    void TearDown() override
    {
        if (!WxTestEnvironment::Ready()) return;
        wxLog::FlushActive();
        TheProject.StopBoardThread();
        TheProject.StopCameras();
        TheProject.StopLanes();
        if (parent) parent->Destroy();
        parent = nullptr;
        RunPending();
        TheProject.Clear();
        TheProject.mainFrameSink = nullptr;
        TheProject.lprEventSink = nullptr;
        delete wxLog::SetActiveTarget(new wxLogStderr);
        SetPrompts(nullptr);
        SetNetVideoServices(nullptr);
        SetProjectHalt(nullptr);
        EXPECT_EQ(0u, prompts.Pending()) << "questions the script expected were never asked";
    }

    // The global locks a pane may take: none may still be held when a handler returns.
    static void ExpectLocksFree()
    {
        for (wxMutex* m : {&LprOutputMutex, &LanesMutex, &IntegratorsMutex, &ProcessorsMutex, &BoardsMutex,
                           &ResultsMutex, &SelectionMutex, &LaneResultMutex, &TheProject.viewRingMutex}) {
            EXPECT_EQ(wxMUTEX_NO_ERROR, m->TryLock());
            m->Unlock();
        }
    }

    TestFolder folder;
    ScriptedPrompts prompts{[](const std::string& what) { ADD_FAILURE() << what; }};
    RecordingMainWindow mainWindow;
    RecordingNetVideo net;
    JournalledHalt halt;
    wxFrame* parent = nullptr;
};
