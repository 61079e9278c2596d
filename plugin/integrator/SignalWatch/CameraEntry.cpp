/*
 * Runs a camera and the grab thread that reads from it. StartSampling copies the entry's current
 * fields into the thread's setup, so later changes to them need a new start to take effect.
 */
#include "CameraEntry.h"

namespace signalwatch {

CameraEntry::CameraEntry(const wxString& n, const wxString& s, CameraPlugin* c, TransitTracker* t)
    : name(n), settings(s), tracker(t), camera(c)
{
}

// The thread works on a bare pointer to the camera owned here, so it must end before the members
// are destroyed.
CameraEntry::~CameraEntry() { StopSampling(); }

int CameraEntry::StartSampling(wxWindow* viewer, PluginLPRManager* lprLoader, Clock& clock)
{
    sampling = 1;
    // The camera is started before the thread that takes frames from it.
    camera->Start(viewer);
    GrabThread::Setup s;
    s.camera = camera.get();
    s.x1 = x1, s.x2 = x2, s.y1 = y1, s.y2 = y2;
    s.minCharHeight = minCharHeight;
    s.maxCharHeight = maxCharHeight;
    s.useTemplate = useTemplate;
    s.lprName = lprName;
    s.lprLoader = lprLoader;
    s.tracker = tracker;
    grabThread.reset(new GrabThread(s, clock));
    grabThread->Run();
    return 0;
}

int CameraEntry::StopSampling()
{
    if (grabThread) {
        grabThread->Stop();   // clears its pause first, so a paused thread sees the stop
        grabThread.reset();
    }
    sampling = 0;
    return 0;
}

int CameraEntry::SetPaused(int value)
{
    if (grabThread) grabThread->SetPaused(value);
    return 0;
}

}  // namespace signalwatch
