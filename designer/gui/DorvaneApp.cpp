#include "DorvaneApp.h"

#include <cstdio>
#include <vector>

#include "Live555Thread.h"
#include "NetVideo.h"
#include "Project.h"
#include "StartMode.h"
#include "StartOptions.h"
#include "UiPrompts.h"
#include "Utf8Text.h"
#include "platform/Heap.h"
#include "platform/Paths.h"
#include "platform/Signals.h"
#include "platform/SystemClock.h"

DorvaneApp::DorvaneApp() = default;
DorvaneApp::~DorvaneApp() = default;

MyFrameServices DorvaneApp::Services()
{
    // The designer settings were read with the start folder.
    shell.runtime.serviceUnit = ToUtf8(TheProject.RuntimeService);
    shell.runtime.runtimeProgram = ToUtf8(TheProject.RuntimeProgram);
    shell.runtime.watchdogProgram = ToUtf8(TheProject.WatchdogProgram);
    shell.runtime.wizardProgram = ToUtf8(TheProject.WizardProgram);
    MyFrameServices s;
    s.hooks = &shell;
    return s;
}

wxString DorvaneApp::StartFolder() { return wxString::FromUTF8(ProgramFolder()); }

bool DorvaneApp::OnInit()
{
    // The base class's OnInit is not called: no switch is parsed by the toolkit, so none
    // can print a usage text or stop the start.
    SetVendorName("Dorvanta");
    SetAppName("DorvaneClient");
    IgnoreSigpipe();
    KeepFrameBuffersInHeap();
    // Only the program itself may set the system clock (SkyClock); tests and tools never do.
    ArmSystemClockSetter();

    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    wxString notice;
    const int mode = StartModeFromArgs(args, IsDebugBuild(), &notice);
    if (!notice.empty()) std::fprintf(stderr, "%s\n", static_cast<const char*>(notice.utf8_str()));

    // The network video services exist before any project, for the whole process.
    netVideo = std::make_unique<NetVideo>(RtspSettingsFromEnvironment());
    SetNetVideoServices(netVideo.get());

    TheProject.SetStartFolder(StartFolder());
    InstallPromptsLog();
    frame = new MyFrame(mode, Services());
    frame->Show(true);
    ApplyStartOptions(*frame, shell.projects, StartOptionsFromArgs(args));
    return true;
}

int DorvaneApp::OnExit()
{
    // The close sequence ends the process itself; this runs only if the toolkit's loop ends
    // some other way.
    std::printf("EXIT APP");
    std::fflush(stdout);
    SetNetVideoServices(nullptr);
    netVideo.reset();
    // The toolkit cleans up after OnExit returns; a second clean-up here upsets GLib.
    return 0;
}
