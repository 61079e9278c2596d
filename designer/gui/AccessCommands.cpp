#include "AccessCommands.h"

#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>

#include "GestioneAccesso.h"
#include "MyFrame.h"
#include "PasswordVerifier.h"
#include "Project.h"
#include "UiPrompts.h"
#include "platform/Tick.h"
#include "wxAdministrator.h"

namespace {

const int kAccessTimerMs = 60000;

// A refused login closes the window, asking nothing and saving nothing.
void CloseRefused(MyFrame& frame)
{
    frame.loginRefused = 1;
    frame.Close(false);
}

// A dialog shown modally anywhere in the program: the plug-ins' own, a question.
bool ModalDialogOpen()
{
    for (wxWindow* w : wxTopLevelWindows) {
        const auto* dialog = dynamic_cast<const wxDialog*>(w);
        if (dialog && dialog->IsModal()) return true;
    }
    return false;
}

// Every key and click the program receives, in any of its windows, is activity.
class ActivityFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType t = event.GetEventType();
        if (t == wxEVT_KEY_DOWN || t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN ||
            t == wxEVT_MOUSEWHEEL)
            TheProject.TouchActivity();
        return Event_Skip;
    }
};

ActivityFilter gActivityFilter;
int gActivityWatchers = 0;

}  // namespace

void WatchUserActivity(bool on)
{
    if (on && gActivityWatchers++ == 0) wxEvtHandler::AddFilter(&gActivityFilter);
    if (!on && gActivityWatchers > 0 && --gActivityWatchers == 0) wxEvtHandler::RemoveFilter(&gActivityFilter);
}

bool AccessLockDue(std::uint32_t lastActivity, std::uint32_t now, std::int32_t timeoutHours)
{
    // In 64 bits: hours times 3,600,000 leaves 32 bits at 597 hours.
    const std::uint64_t limit = static_cast<std::uint64_t>(timeoutHours < 0 ? 0 : timeoutHours) * 3600000u;
    return static_cast<std::uint64_t>(TickElapsed(lastActivity, now)) > limit;
}

void RunLoginParameters(MyFrame& frame)
{
    GestioneAccesso dialog(&frame);
    dialog.user = TheProject.accessUser;
    dialog.lockMode = TheProject.accessLock;
    dialog.timeout = TheProject.accessTimeout;
    dialog.FillGrid();
    if (Prompts().RunModal(dialog) == 1) {
        TheProject.accessUser = dialog.user;
        if (!dialog.password.empty()) TheProject.SetAccessPassword(dialog.password);
        TheProject.accessLock = dialog.lockMode;
        TheProject.accessTimeout = dialog.timeout;
        TheProject.SaveAccessParameters();
    }
    if (wxMenuBar* bar = frame.GetMenuBar()) bar->Enable(ID_MENU_BLOCK_WINDOW, TheProject.accessLock != 0);
}

void RunBlockWindow(MyFrame& frame)
{
    if (TheProject.accessLock != 1) return;
    const bool passed = AskAdministratorLogin(&frame, TheProject.accessUser, TheProject.accessPassword);
    TheProject.TouchActivity();
    if (!passed) CloseRefused(frame);
}

void RunAccessTimer(MyFrame& frame, std::uint32_t now)
{
    if (TheProject.accessLock != 1) return;
    std::uint32_t last;
    {
        wxMutexLocker lock(TheProject.activityMutex);
        last = TheProject.lastActivityTick;
    }
    if (!AccessLockDue(last, now, TheProject.accessTimeout)) return;
    // Over an open dialog the login would bury its work; it comes once the dialog has closed.
    if (ModalDialogOpen()) return;
    if (frame.accessTimer) frame.accessTimer->Stop();
    const bool passed = AskAdministratorLogin(&frame, TheProject.accessUser, TheProject.accessPassword);
    TheProject.TouchActivity();
    if (frame.accessTimer) frame.accessTimer->Start(kAccessTimerMs);
    if (!passed) CloseRefused(frame);
}
