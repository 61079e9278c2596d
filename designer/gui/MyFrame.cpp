#include "MyFrame.h"

#include <cstdio>

#include "CheckDBThread.h"
#include "MessageIds.h"
#include "NetVideoServices.h"
#include "Project.h"
#include "TestStreamPicture.h"
#include "platform/Paths.h"

namespace {
// The main window's timer that feeds the test stream.
constexpr int ID_TEST_STREAM_TIMER = 6109;
}

MyFrame::MyFrame(int startMode)
    : wxFrame(nullptr, wxID_ANY, "Dorvane-Designer", wxDefaultPosition, wxSize(1024, 700)),
      StartupMode(startMode)
{
    CreateStatusBar();
    SetStatusText("Database Connection: checking...");
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnDorvMessage, this);
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnClose, this);

    // Plug-ins lie below the program's own folder.
    TheProject.SetStartFolder(wxString::FromUTF8(ProgramFolder()));
    TheProject.cameraManager.InitList();
    TheProject.integratorManager.LoadPlugin();
    TheProject.processorManager.LoadPlugin();
    TheProject.boardManager.LoadPlugin();
    TheProject.triggerManager.LoadPlugin();
    TheProject.lprManager.InitList();

    checkDBThread = new CheckDBThread();
    checkDBThread->frameSink = this;
    checkDBThread->project = &TheProject;
    if (checkDBThread->Create() != wxTHREAD_NO_ERROR || checkDBThread->Run() != wxTHREAD_NO_ERROR) {
        delete checkDBThread;
        checkDBThread = nullptr;
    }

    // The RTSP server runs before any project is opened.
    TheNetVideo().StartRtspServer();
    testStreamTimer.SetOwner(this, ID_TEST_STREAM_TIMER);
    Bind(wxEVT_TIMER, &MyFrame::OnTestStreamTimer, this, ID_TEST_STREAM_TIMER);
    testStreamTimer.Start(100);

    TheProject.SetDefaultAccess();
    TheProject.LoadAccessParameters();
}

MyFrame::~MyFrame()
{
    StopCheckDBThread();
}

void MyFrame::StopCheckDBThread()
{
    if (!checkDBThread) return;
    // Joinable: Delete waits for the cycle in progress (at most one connection attempt).
    checkDBThread->Delete();
    delete checkDBThread;
    checkDBThread = nullptr;
}

void MyFrame::OnDorvMessage(wxThreadEvent& event)
{
    if (event.GetId() != ID_DB_STATUS) {
        event.Skip();
        return;
    }
    switch (event.GetInt()) {
    case 1: SetStatusText("Database Connection: CONNECTED"); break;
    case 0: SetStatusText("Database Connection: NOT CONNECTED"); break;
    default: SetStatusText("Database Connection: database not defined"); break;
    }
}

void MyFrame::OnTestStreamTimer(wxTimerEvent&)
{
    if (!TheNetVideo().RtspServerRunning()) return;
    MakeTestStreamPicture(testStreamColumn, testStreamPicture);
    testStreamColumn = (testStreamColumn + 1) % kTestStreamWidth;
    TheNetVideo().PushLiveFrame("testStream", testStreamPicture.data(), kTestStreamWidth, kTestStreamHeight);
}

void MyFrame::OnClose(wxCloseEvent&)
{
    testStreamTimer.Stop();
    StopCheckDBThread();
    // After the cameras and lanes: no stream is fed any more.
    TheNetVideo().RemoveAllLiveStreams();
    TheNetVideo().StopRtspServer();
    Destroy();
}
