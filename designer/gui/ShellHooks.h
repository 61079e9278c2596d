#pragma once
// What the main window calls of the shell's commands that are built apart from it: the
// start-up login, the runtime service and process control, the project, access and template
// commands, the runtime transfers and the access-lock timer. The defaults do nothing (no
// login is asked, no service is found) until those commands are given to the main window;
// "Add ROI" shows the add-lane dialog.
#include <wx/string.h>

class MyFrame;

class ShellHooks {
public:
    virtual ~ShellHooks() = default;

    // The start-up login; false when it was not passed.
    virtual bool StartupLogin(MyFrame&) { return true; }

    virtual void EndRuntimeProcesses() {}
    virtual void EndWizardProcess() {}
    virtual bool FindRuntimeService() { return false; }
    virtual void StopRuntimeService() {}
    virtual void StartRuntimeService() {}

    // Load, Save, Import, Export, New, Close, Modify, Login Parameters, Block Window and
    // Templates management, by menu id.
    virtual void RunCommand(MyFrame&, int /*id*/) {}
    // The project save of the close sequence (as Save Project does it); false when a file
    // could not be written (the reasons are logged).
    virtual bool SaveProject(MyFrame&) { return true; }
    // A transfer to or from the runtime at address (mode 0 download, 1 upload).
    virtual void StartTransfer(MyFrame&, int /*mode*/, const wxString& /*address*/) {}
    // The transfer thread's report (ID_RUNTIME_LINK_FAILED or ID_RUNTIME_LINK_DONE).
    virtual void RuntimeLinkResult(MyFrame&, int /*id*/, int /*mode*/) {}
    // The access-lock timer's tick.
    virtual void AccessTimer(MyFrame&) {}
    // "Add ROI": the add-lane dialog.
    virtual void AddRoi(MyFrame& frame);
};
