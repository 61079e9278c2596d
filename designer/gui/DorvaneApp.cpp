#include "DorvaneApp.h"

#include <dlfcn.h>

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

namespace {
// Under a window manager wxGTK holds a window's first show until the manager has told the size
// of its frame, and GTK then lays the window out once at the 2-pixel width wx gave it meanwhile:
// the menu bar gets less room than its titles need (a GTK critical on the terminal). A window
// laid out at its own size first keeps that size until the manager's answer places it.
void LayOutAtOwnSizeFirst(wxTopLevelWindow& window)
{
    using SetAllocation = void (*)(void* widget, const int* rectangle);
    static const auto setAllocation =
        reinterpret_cast<SetAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_set_allocation"));
    if (!setAllocation || !window.GetHandle() || window.IsShown()) return;
    const wxSize size = window.GetSize();
    const int rectangle[4] = {0, 0, size.x, size.y};
    setAllocation(window.GetHandle(), rectangle);
}
}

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
    LayOutAtOwnSizeFirst(*frame);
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
