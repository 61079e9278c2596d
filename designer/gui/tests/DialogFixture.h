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
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "FakeControl.h"
#include "ItemLimits.h"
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
#include "DorvTestPaths.h"

// Stands in for the main window: every event queued to it, in order.
class RecordingMainWindow : public wxEvtHandler {
public:
    struct Entry {
        int id;
        std::string prefix;   // "roi", "lane" or "wblist" for the pane events, empty for a message
    };
    void QueueEvent(wxEvent* event) override
    {
        {
            std::lock_guard<std::mutex> l(mutex_);
            const wxEventType type = event->GetEventType();
            if (type == EVT_WBLIST_UPDATE) {
                // The event owns its record: keep a copy, free the original as the window would.
                auto* command = static_cast<wxCommandEvent*>(event);
                auto* settings = dynamic_cast<WBListSettings*>(command->GetClientObject());
                listSettings_.push_back(settings ? *settings : WBListSettings());
                command->SetClientObject(nullptr);
                delete settings;
                entries_.push_back({0, "wblist"});
            } else if (type == EVT_LANE_UPDATE) {
                entries_.push_back({0, "lane"});
            } else {
                entries_.push_back({event->GetId(), type == EVT_BROADCAST_ROI_UPDATE ? "roi" : ""});
            }
        }
        delete event;
    }
    // Message ids in order; a broadcast shows as "roi<id>", the integrator events as "lane"
    // and "wblist".
    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> l(mutex_);
        std::vector<std::string> out;
        for (const Entry& e : entries_)
            out.push_back(e.prefix.empty() || e.prefix == "roi" ? e.prefix + std::to_string(e.id) : e.prefix);
        return out;
    }
    // The records of the "wblist" events, in order.
    std::vector<WBListSettings> ListSettings()
    {
        std::lock_guard<std::mutex> l(mutex_);
        return listSettings_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> l(mutex_);
        entries_.clear();
        listSettings_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<WBListSettings> listSettings_;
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

    // Empties the fakes' journal. The prototypes were created first, as instance 1 of each
    // kind: the numbers of new instances go on from 2, so that no instance shares the
    // prototype's journal entries.
    static void ClearFakeJournal()
    {
        FakeJournal::Clear();
        for (const char* kind : {"camera", "lpr", "trigger", "integrator", "processor", "board"})
            FakeJournal::NextInstance(kind);
    }

    // The global locks a pane may take: none may still be held when a handler returns. The
    // threads a handler restarts take them for moments, so each gets a while to come free; a
    // lock not taken here is never unlocked here.
    static void ExpectLocksFree()
    {
        for (wxMutex* m : {&LprOutputMutex, &LanesMutex, &IntegratorsMutex, &ProcessorsMutex, &BoardsMutex,
                           &ResultsMutex, &SelectionMutex, &LaneResultMutex, &TheProject.viewRingMutex}) {
            wxMutexError taken = m->TryLock();
            for (int i = 0; taken != wxMUTEX_NO_ERROR && i < 400; ++i) {
                wxMilliSleep(5);
                taken = m->TryLock();
            }
            EXPECT_EQ(wxMUTEX_NO_ERROR, taken);
            if (taken == wxMUTEX_NO_ERROR) m->Unlock();
        }
    }

    // One item of every kind, each with a name no test gives its own items: the board, the
    // trigger, the integrator and the post-processor (bound to that integrator) with their
    // fake instances, the camera and the lane as records only. Returns the names, which a new
    // or renamed item of any kind may not take (their upper-case forms may).
    static std::vector<wxString> AddItemOfEveryKind()
    {
        const std::int32_t id = 90;
        TheProject.AddBoard(id, "HeldBoard", "FakeBoard", wxString());
        TheProject.AddTrigger(id, "HeldTrigger", "FakeTrigger", wxString());
        Camera camera;
        camera.name = "HeldCamera";
        camera.id = id;
        TheProject.cameras.Add(camera);
        Lane lane;
        lane.name = "HeldLane";
        lane.id = id;
        lane.lprlib = "FakeLPR";
        lane.shape = ShapeFromBox(0, 0, 1000, 1000);
        // In range, so that starting the lanes again warns about nothing.
        ClampLanePipeline(lane);
        {
            wxMutexLocker l(LanesMutex);
            TheProject.lanes.Add(lane);
        }
        Integrator integrator;
        integrator.name = "HeldIntegrator";
        integrator.id = id;
        integrator.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
        {
            wxMutexLocker l(IntegratorsMutex);
            TheProject.integrators.Add(integrator);
        }
        PostProcessor processor;
        processor.name = "HeldProcessor";
        processor.id = id;
        processor.refIntegrator = integrator.name;
        processor.plugin = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
        {
            wxMutexLocker l(ProcessorsMutex);
            TheProject.processors.Add(processor);
        }
        return {"HeldBoard", "HeldTrigger", "HeldCamera", "HeldLane", "HeldIntegrator", "HeldProcessor"};
    }

    TestFolder folder;
    ScriptedPrompts prompts{[](const std::string& what) { ADD_FAILURE() << what; }};
    RecordingMainWindow mainWindow;
    RecordingNetVideo net;
    JournalledHalt halt;
    wxFrame* parent = nullptr;
};
