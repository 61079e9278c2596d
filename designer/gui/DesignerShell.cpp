/*
 * Connects the main window's hooks to the code that does the work, mostly by passing a call on
 * with the shell's own settings. Menu commands go to the project commands first and then to the
 * few handled here. A transfer is described in a job and given to a thread; its outcome comes to
 * RuntimeLinkResult, which tells the user and may start a follow-up step.
 */
#include "DesignerShell.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "AccessCommands.h"
#include "MessageIds.h"
#include "MyFrame.h"
#include "Project.h"
#include "TemplatesDlg.h"
#include "UiPrompts.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/Tick.h"
#include "wxAdministrator.h"

bool DesignerShell::StartupLogin(MyFrame&)
{
    // The window is not on screen yet: the login stands alone.
    return AskAdministratorLogin(nullptr, TheProject.accessUser, TheProject.accessPassword);
}

// The leading :: picks the free function; without it the name would find this member, which takes
// no argument.
void DesignerShell::EndRuntimeProcesses() { ::EndRuntimeProcesses(runtime); }

void DesignerShell::EndWizardProcess() { ::EndWizardProcess(runtime); }

bool DesignerShell::FindRuntimeService() { return ::FindRuntimeService(runtime) == 1; }

void DesignerShell::StopRuntimeService() { ::StopRuntimeService(runtime); }

void DesignerShell::StartRuntimeService() { ::StartRuntimeService(runtime); }

void DesignerShell::RunCommand(MyFrame& frame, int id)
{
    // A true result means the command was taken, so the ids below are tried only for the rest.
    if (projects.Run(frame, id)) return;
    switch (id) {
    case ID_MENU_LOGIN_PARAMETERS: RunLoginParameters(frame); break;
    case ID_MENU_BLOCK_WINDOW: RunBlockWindow(frame); break;
    case ID_MENU_TEMPLATES: RunTemplatesManager(&frame); break;
    default: break;
    }
}

void DesignerShell::AccessTimer(MyFrame& frame) { RunAccessTimer(frame, TickCount()); }

bool DesignerShell::SaveProject(MyFrame&) { return projects.SaveProject(); }

wxString DesignerShell::ReceiveFolder()
{
    return wxString::FromUTF8(JoinPath(ToUtf8(TheProject.startFolder), "TempPrj"));
}

void DesignerShell::StartTransfer(MyFrame& frame, int mode, const wxString& address)
{
    // The job carries all its texts as UTF-8, so the thread need not read TheProject for them.
    RuntimeLinkJob job;
    job.mode = mode;
    job.address = ToUtf8(address);
    job.port = runtimePort;
    job.projectFolder = ToUtf8(TheProject.projectFolder);
    job.projectName = ToUtf8(TheProject.projectName);
    job.keyFolder = ToUtf8(TheProject.startFolder);
    job.receiveFolder = ToUtf8(ReceiveFolder());
    // A thread that cannot be launched is reported through the same path as a failed transfer,
    // with the same message.
    if (!StartThread::Launch(&frame, job)) RuntimeLinkResult(frame, ID_RUNTIME_LINK_FAILED, mode);
}

void DesignerShell::RuntimeLinkResult(MyFrame& frame, int id, int mode)
{
    auto say = [&](const char* text) { Prompts().Message(_(text), wxMessageBoxCaptionStr, wxOK, &frame); };
    if (id == ID_RUNTIME_LINK_FAILED) {
        if (mode == kRuntimeDownload) say("Cannot download project");
        else if (mode == kRuntimeUpload) say("Error while uploading project");
        else if (mode == kRuntimeReboot) say("Reboot error");
        return;
    }
    // Ids other than the failed and done ones are ignored.
    if (id != ID_RUNTIME_LINK_DONE) return;
    if (mode == kRuntimeReboot) {
        say("Runtime is rebooting...");
    } else if (mode == kRuntimeUpload) {
        // A finished upload can lead to one more transfer, the reboot. It cannot go round in a
        // loop, because the reboot's result only shows a message.
        if (Prompts().Message(_("Reboot remote runtime?"), "Warning", wxYES_NO, &frame) == wxYES)
            StartTransfer(frame, kRuntimeReboot, TheProject.runtimeAddress);
    } else if (mode == kRuntimeDownload) {
        // ReceiveFolder also gave the job its target, so the project is opened from where the
        // download was put.
        projects.OpenDownloaded(frame, ReceiveFolder());
    }
}
