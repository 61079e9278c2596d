/*
 * Runs the program's life from login to process end. The constructor settles access first, then
 * loads plug-ins, builds the panes, starts the RTSP server and starts the database check thread.
 * OnClose takes this down in a fixed order: producers, timers, the check thread, the server, then
 * the files. A refused login still builds the window, and a timer then closes it through the same
 * path with the exit and save questions left out. TheProject holds pointers to this window, so
 * they are cleared when it is destroyed.
 */
#include "MyFrame.h"

#include <unistd.h>

#include <cstdio>

#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "AccessCommands.h"
#include "CheckDBThread.h"
#include "NetVideoServices.h"
#include "Project.h"
#include "ShellHooks.h"
#include "TestStreamPicture.h"
#include "UiPrompts.h"
#include "Viewer.h"
#include "platform/NvrBridge.h"
#include "platform/Tick.h"

const char* const MyFrame::kBaseTitle = "Dorvanta - Dorvane Designer 1.17.2";

namespace {
const int kAccessTimerMs = 60000;
// The main window's timer that feeds the test stream.
const int ID_TEST_STREAM_TIMER = 6109;

// Static because the window keeps only a pointer to its hooks.
ShellHooks gNoHooks;

// _exit runs no static destructors or exit handlers and flushes no stdio buffers, so OnClose
// flushes its output first.
void EndProcessNow() { _exit(0); }
}

MyFrame::MyFrame(int mode, const MyFrameServices& services)
    : wxFrame(nullptr, wxID_ANY, kBaseTitle, wxDefaultPosition, wxSize(800, 600)),
      hooks_(services.hooks ? services.hooks : &gNoHooks),
      clock_(services.clock ? services.clock : &Clock::System()),
      endProcess_(services.endProcess ? services.endProcess : EndProcessNow)
{
    StartupMode = mode;
    if (mode != 0) OpenDebugConsole();
    std::fprintf(stderr, "%s\n\n", kBaseTitle);
    if (VbInit() == 0) std::fprintf(stderr, "Indigo cannot be initialized\n");

    TheProject.SetDefaultAccess();
    TheProject.LoadAccessParameters();
    // Modes 0 and 1 ask for a login; from 2 up it is skipped. A refusal is only recorded here, and
    // other processes and the service are then left alone.
    if (mode < 2 && !hooks_->StartupLogin(*this)) loginRefused = 1;
    if (loginRefused == 0) {
        TheProject.TouchActivity();
        hooks_->EndRuntimeProcesses();
        hooks_->EndWizardProcess();
        if (hooks_->FindRuntimeService()) {
            // Remembered so that OnClose can offer to start again the service stopped here.
            runtimeServiceFound = true;
            hooks_->StopRuntimeService();
        }
    }

    accessTimer = new wxTimer(this, ID_ACCESS_TIMER);
    accessTimer->Start(kAccessTimerMs);
    WatchUserActivity(true);
    Bind(wxEVT_TIMER, &MyFrame::OnAccessTimer, this, ID_ACCESS_TIMER);

    // The start folder is the program's own folder (plug-ins, "apar.dat", "layout.ini"),
    // whatever the working folder is.
    startFolder = TheProject.startFolder;
    wxInitAllImageHandlers();

    viewer = new Viewer(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, "vwr");
    viewer->Hide();
    // Worker threads and plug-ins reach the main window through these.
    TheProject.mainFrame = this;
    TheProject.mainFrameSink = this;
    TheProject.lprEventSink = this;
    TheProject.viewerWindow = viewer;

    LoadPluginLists();
    viewRefreshTick = resultRefreshTick = clock_->Tick();
    CreateMenuBar();
    CreatePanes();
    // A saved perspective refers to panes by name, so the panes have to exist before it is
    // applied.
    LoadPerspective(startFolder);
    BindMessages();

    // The RTSP server runs before any project is opened.
    TheNetVideo().StartRtspServer();
    rtspServerStarted = true;
    testStreamTimer.SetOwner(this, ID_TEST_STREAM_TIMER);
    Bind(wxEVT_TIMER, &MyFrame::OnTestStreamTimer, this, ID_TEST_STREAM_TIMER);
    // Ten ticks a second, each moving the test picture on by one column.
    testStreamTimer.Start(100);

    // The check thread paces itself by real time, whatever clock the window is given.
    checkDBThread = new CheckDBThread();
    // Both fields are set before Run, because the thread may use them as soon as it starts.
    checkDBThread->frameSink = this;
    checkDBThread->project = &TheProject;
    if (checkDBThread->Create() != wxTHREAD_NO_ERROR || checkDBThread->Run() != wxTHREAD_NO_ERROR) {
        // The window carries on without the check thread; the null pointer tells OnClose and the
        // destructor that there is nothing to stop.
        delete checkDBThread;
        checkDBThread = nullptr;
    }

    SetNoProjectMenus();
    DisablePanes();

    const wxString icon = startFolder + "/logo.ico";
    if (wxFileName::FileExists(icon)) SetIcon(wxIcon(icon, wxBITMAP_TYPE_ICO));

    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnClose, this);
    Bind(wxEVT_SIZE, &MyFrame::OnSize, this);
    if (loginRefused == 1) {
        // The timer can fire only once the event loop runs, so the close never happens inside the
        // constructor. It repeats every second.
        closeTimer = new wxTimer(this, wxID_ANY);
        Bind(wxEVT_TIMER, &MyFrame::OnCloseTimer, this, closeTimer->GetId());
        closeTimer->Start(1000);
    }
}

MyFrame::~MyFrame()
{
    // Reached only when the close sequence did not end the process (tests).
    if (checkDBThread) {
        checkDBThread->Delete();
        delete checkDBThread;
    }
    WatchUserActivity(false);
    // OnClose sets these to null after deleting them, so a window that went through it does not
    // delete them twice.
    delete accessTimer;
    delete closeTimer;
    aui.UnInit();
    // Another window may have registered itself since; its pointers must stay.
    if (TheProject.mainFrame == this) {
        TheProject.mainFrame = nullptr;
        TheProject.mainFrameSink = nullptr;
        TheProject.lprEventSink = nullptr;
        TheProject.viewerWindow = nullptr;
    }
}

void MyFrame::OpenDebugConsole()
{
    // The terminal that started the program is the console: only make it unbuffered.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void MyFrame::LoadPluginLists()
{
    TheProject.cameraManager.InitList();
    TheProject.integratorManager.LoadPlugin();
    TheProject.processorManager.LoadPlugin();
    TheProject.boardManager.LoadPlugin();
    TheProject.triggerManager.LoadPlugin();
    TheProject.lprManager.InitList();
}

void MyFrame::OnCloseTimer(wxTimerEvent&)
{
    if (loginRefused == 1) Close(false);
}

void MyFrame::OnAccessTimer(wxTimerEvent&) { hooks_->AccessTimer(*this); }

void MyFrame::OnTestStreamTimer(wxTimerEvent&)
{
    // While the server is down the column stands still too, so the picture resumes where it
    // stopped.
    if (!TheNetVideo().RtspServerRunning()) return;
    MakeTestStreamPicture(testStreamColumn, testStreamPicture);
    testStreamColumn = (testStreamColumn + 1) % kTestStreamWidth;
    TheNetVideo().PushLiveFrame("testStream", testStreamPicture.data(), kTestStreamWidth, kTestStreamHeight);
}

void MyFrame::OnSize(wxSizeEvent& event)
{
    Refresh(false);
    // Passes the event on, so the default size handling still takes place.
    event.Skip();
}

void MyFrame::OnClose(wxCloseEvent& event)
{
    // The prompts further down can run an event loop of their own, and a close event arriving
    // there must not start the sequence again.
    if (closing_) return;
    if (loginRefused == 0 && Prompts().Message("Exit?", "Warning", wxYES_NO, nullptr) != wxYES) {
        if (event.CanVeto()) event.Veto();
        return;
    }
    closing_ = true;

    // Producers first: nothing may run into a plug-in or a window once files are written.
    TheProject.processorManager.CloseLocalUplinkProcessorPlugin();
    TheProject.StopBoardThread();
    TheProject.StopCameras();
    TheProject.StopLanes();
    TheProject.CloseAllPlugins();

    if (accessTimer) accessTimer->Stop();
    delete accessTimer;
    accessTimer = nullptr;
    if (closeTimer) closeTimer->Stop();
    delete closeTimer;
    closeTimer = nullptr;
    testStreamTimer.Stop();

    if (checkDBThread) {
        // Asks the thread to end and waits for it, so the object is not freed under a running
        // thread.
        checkDBThread->Delete();
        delete checkDBThread;
        checkDBThread = nullptr;
    }
    if (rtspServerStarted) {
        // After the cameras and lanes: no stream is fed any more.
        TheNetVideo().RemoveAllLiveStreams();
        TheNetVideo().StopRtspServer();
        rtspServerStarted = false;
    }

    if (loginRefused == 0) {
        // Has to come before aui.UnInit below, while the manager still knows the panes. After a
        // refused login neither the layout nor the project is written.
        SavePerspective(startFolder);
        if (TheProject.projectOpen &&
            Prompts().Message("Save Changes?", "Warning", wxYES_NO, nullptr) == wxYES) {
            // A failed save is shown before the program ends; the user may mend the folder
            // and try again, or end without saving.
            while (!hooks_->SaveProject(*this)) {
                wxLog::FlushActive();
                if (Prompts().Message(_("The project was not saved. Try again?\nNo ends the program without saving."),
                                      "Warning", wxYES_NO, nullptr) != wxYES)
                    break;
            }
        }
    }

    std::printf("VB Cleanup\n");
    std::fflush(stdout);
    VbCleanup();
    aui.UnInit();
    clock_->SleepMs(1000);

    // The flag is set only after an accepted login, so a refused one never leads to this question.
    if (runtimeServiceFound &&
        Prompts().Message("Restart Dorvane-Runtime service?", "Warning", wxYES_NO, nullptr) == wxYES)
        hooks_->StartRuntimeService();

    std::printf("Destroy\n");
    std::fflush(stdout);
    std::fflush(stderr);
    // The default does not return. A supplied function may, and then the window still exists,
    // since nothing here calls Destroy, and its destructor does the remaining cleanup.
    endProcess_();
}
