#pragma once
// The shell's commands given to the main window: the start-up login and the access lock,
// the runtime's programs and service on this machine, the project commands and the
// transfers to and from a runtime.
#include "ProjectCommands.h"
#include "RuntimeControl.h"
#include "RuntimeLink.h"
#include "ShellHooks.h"

class DesignerShell : public ShellHooks {
public:
    RuntimeControlSettings runtime;
    int runtimePort = kRuntimeLinkPort;
    ProjectCommands projects;

    bool StartupLogin(MyFrame& frame) override;
    void EndRuntimeProcesses() override;
    void EndWizardProcess() override;
    bool FindRuntimeService() override;
    void StopRuntimeService() override;
    void StartRuntimeService() override;
    void RunCommand(MyFrame& frame, int id) override;
    bool SaveProject(MyFrame& frame) override;
    void StartTransfer(MyFrame& frame, int mode, const wxString& address) override;
    void RuntimeLinkResult(MyFrame& frame, int id, int mode) override;
    void AccessTimer(MyFrame& frame) override;

    // The folder a downloaded project is put into: "TempPrj" in the program folder.
    static wxString ReceiveFolder();
};
