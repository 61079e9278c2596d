#pragma once
// The one frame around every edit of an item: halt the board thread, the sampling cameras
// and the lanes before the item changes; afterwards start the lanes and the board thread
// again and tell the main window the configuration changed. Cameras stay stopped until
// the user starts them. GUI thread only.
#include "DorvApi.h"

class wxEvtHandler;

class DORV_API ProjectHalt {
public:
    virtual ~ProjectHalt() = default;
    // Project::StopBoardThread, Project::StopCameras, Project::StopLanes.
    virtual void Halt();
    // Project::StartLanes, Project::RestartBoardThread, then ID_CONFIG_CHANGED to sink, or to
    // the main window when sink is null: every resume follows a halt that stopped the cameras.
    virtual void Resume(wxEvtHandler* sink);
};

// The halt the panes use: the installed one, or the project's own.
DORV_API ProjectHalt& TheProjectHalt();
// Installs a halt (null restores the project's); the caller keeps ownership.
DORV_API void SetProjectHalt(ProjectHalt* halt);
