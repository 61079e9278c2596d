#include "ProjectHalt.h"

#include "MessageIds.h"
#include "Project.h"

namespace {
ProjectHalt gOwn;
ProjectHalt* gInstalled = nullptr;
}

void ProjectHalt::Halt()
{
    TheProject.StopBoardThread();
    TheProject.StopCameras();
    TheProject.StopLanes();
}

void ProjectHalt::Resume(wxEvtHandler* sink)
{
    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    // The halt stopped the cameras: the main window's camera pane hears of it even when
    // nothing changed.
    PostDorvMessage(sink ? sink : TheProject.mainFrameSink, ID_CONFIG_CHANGED, 0);
}

ProjectHalt& TheProjectHalt() { return gInstalled ? *gInstalled : gOwn; }

void SetProjectHalt(ProjectHalt* halt) { gInstalled = halt; }
