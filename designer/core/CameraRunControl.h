#pragma once
// Starting and stopping one camera's sampling: its network video services (when it has a
// streaming port), its plug-in and its grab thread. Both run on the GUI thread and are
// shared by the camera pane, the main window's sampling message and Project::StopCameras.
#include "DorvApi.h"

struct Camera;
class wxEvtHandler;

// Services first, then the plug-in, then the grab thread, so that the stream and the SOAP
// server exist before the first frame and the plug-in runs before the first poll. The
// caller sets the sampling flag before. eventWindow receives the grab thread's pictures.
// A camera whose threads still run is refused; a grab thread that cannot start is logged,
// everything started is taken down again and the sampling flag cleared.
DORV_API int CameraStart(Camera& camera, wxEvtHandler* eventWindow);
// Grab thread first (nobody polls the plug-in afterwards), then stream, SOAP server and
// discovery responder. Leaves the plug-in running: the caller stops and releases it.
// Returns once the grab thread has ended. Every slot may be empty.
DORV_API int CameraStop(Camera& camera);
