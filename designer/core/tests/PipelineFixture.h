/*
 * Prepares the global TheProject for a test and takes it apart again afterwards. SetUp empties the
 * project, loads the fake plug-ins on the first test, then points the folders, both event sinks
 * and the network services at objects owned by the fixture. The Add helpers must come after that,
 * because they ask the plug-in managers for instances and append records to the project's lists.
 * Messages collect in the sink under its mutex, and a test reads them back by id. TearDown stops
 * the threads before it detaches the objects they use.
 */
#pragma once
// TheProject with the recording fake plug-ins: helpers to add items with real plug-in
// instances, a recording main window, and clean-up that stops every thread.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include <wx/event.h>
#include "BoardPlugin.h"
#include "CameraPlugin.h"
#include "FakeControl.h"
#include "IntegratorPlugin.h"
#include "LPRPlugin.h"
#include "MessageIds.h"
#include "NetVideoServices.h"
#include "PipelineClock.h"
#include "PostProcessorPlugin.h"
#include "Project.h"
#include "RecordingNetVideo.h"
#include "TempFolder.h"
#include "TriggerPlugin.h"
#include "DorvTestPaths.h"

// Stands in for the main window: keeps the messages queued to it.
class RecordingSink : public wxEvtHandler {
public:
    struct Message {
        int id;
        int value;
        std::string text;
    };
    // Takes ownership, as wxEvtHandler::QueueEvent requires, so the event is deleted here and not
    // by the sender. Its text is copied first. Events of another class fail the cast and are
    // dropped without a record.
    void QueueEvent(wxEvent* event) override
    {
        auto* e = dynamic_cast<wxThreadEvent*>(event);
        {
            std::lock_guard<std::mutex> l(mutex_);
            if (e) messages_.push_back({e->GetId(), e->GetInt(), std::string(e->GetString().utf8_str())});
        }
        delete event;
    }
    // Returns copies, so the caller can walk them without the lock while other threads go on
    // queueing.
    std::vector<Message> Messages(int id)
    {
        std::lock_guard<std::mutex> l(mutex_);
        std::vector<Message> out;
        for (const Message& m : messages_)
            if (m.id == id) out.push_back(m);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<Message> messages_;
};

class PipelineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        // Static, so that the scan runs for the first test of the process alone: TheProject
        // outlives the fixture, and scanning again would append further prototypes.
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
        ASSERT_FALSE(tmp.path().empty());
        // Logs go below the start-up folder: keep them in this test's folder.
        TheProject.startFolder = wxString::FromUTF8(tmp.path().c_str());
        TheProject.projectFolder = TheProject.startFolder;
        TheProject.mainFrameSink = &mainWindow;
        TheProject.lprEventSink = &mainWindow;
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;
        SetNetVideoServices(&net);
        // Drops the calls recorded during the set-up, so that a test's journal starts with its
        // own.
        FakeJournal::Clear();
    }
    void TearDown() override
    {
        // Threads stop while the sinks and the network fake are still attached; those are members
        // of the fixture and are destroyed after TearDown.
        TheProject.StopBoardThread();
        TheProject.StopCameras();
        TheProject.StopLanes();
        TheProject.Clear();
        TheProject.mainFrameSink = nullptr;
        TheProject.lprEventSink = nullptr;
        SetNetVideoServices(nullptr);
        SetPipelineClock(nullptr);
    }

    Lane& AddLane(int id, const wxString& name, const wxString& camera = "Cam1")
    {
        Lane l;
        l.id = id;
        l.name = name;
        l.place = "Place " + name;
        l.camname = camera;
        l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
        l.shape = ShapeFromBox(0, 0, 1000, 1000);
        l.HMIN = 12; l.HMAX = 40;
        l.BufferLen = 10;
        l.lprlib = "FakeLPR";
        l.trigname = "No Trigger";
        l.intname = "Int1";
        // The list stores a copy, so later changes must go through the returned reference and not
        // through the local record.
        TheProject.lanes.Add(l);
        return TheProject.lanes.Last();
    }
    Integrator& AddIntegrator(int id, const wxString& name)
    {
        Integrator in;
        in.id = id;
        in.name = name;
        in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
        EXPECT_NE(nullptr, in.plugin);
        // The plug-in gets the name through its settings text, within INTNAME markers; it does not
        // see the record's name field here.
        in.plugin->SetSettings(wxString::Format("<INTNAME>%s<\\INTNAME>", name));
        TheProject.integrators.Add(in);
        return TheProject.integrators.Last();
    }
    PostProcessor& AddProcessor(int id, const wxString& name, const wxString& refIntegrator)
    {
        PostProcessor p;
        p.id = id;
        p.name = name;
        p.refIntegrator = refIntegrator;
        p.plugin = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
        EXPECT_NE(nullptr, p.plugin);
        TheProject.processors.Add(p);
        return TheProject.processors.Last();
    }
    Camera& AddCamera(int id, const wxString& name, int width, int height)
    {
        Camera c;
        c.id = id;
        c.name = name;
        c.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
        EXPECT_NE(nullptr, c.plugin);
        // The record and the instance get the same text, so settings saved from the record match
        // what the plug-in runs with.
        c.settings = wxString::Format("<WIDTH>%d<\\WIDTH>\n<HEIGHT>%d<\\HEIGHT>\n", width, height);
        c.plugin->SetSettings(c.settings);
        TheProject.cameras.Add(c);
        return TheProject.cameras.Last();
    }
    // What an integrator's ProcessResult calls received, in order.
    static std::vector<std::string> Results()
    {
        std::vector<std::string> out;
        for (const FakeCall& c : FakeJournal::CallsOf("integrator", "ProcessResult")) out.push_back(c.args);
        return out;
    }

    TempFolder tmp;
    RecordingSink mainWindow;
    RecordingNetVideo net;
};
