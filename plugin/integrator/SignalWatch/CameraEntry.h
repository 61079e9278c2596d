#pragma once
// One project camera of the settings dialog: its configured plug-in instance and, while
// the dialog samples it, the grab thread that feeds the preview.
#include <memory>

#include <wx/string.h>

#include "CameraPlugin.h"
#include "GrabThread.h"
#include "platform/Tick.h"

class PluginLPRManager;
class wxWindow;

namespace signalwatch {

class TransitTracker;

class CameraEntry {
public:
    CameraEntry(const wxString& name, const wxString& settings, CameraPlugin* camera, TransitTracker* tracker);
    ~CameraEntry();   // ends the sampling; the camera instance goes with the entry
    CameraEntry(const CameraEntry&) = delete;
    CameraEntry& operator=(const CameraEntry&) = delete;

    // Starts the camera with viewer as its window and a new grab thread on it, reading with
    // lprName from lprLoader. Always 0.
    int StartSampling(wxWindow* viewer, PluginLPRManager* lprLoader, Clock& clock = Clock::System());
    // Ends the grab thread (a paused one too) and waits for it; the camera keeps running.
    int StopSampling();
    // Hands the pause state to the grab thread; without one nothing happens.
    int SetPaused(int value);

    CameraPlugin* Camera() const { return camera.get(); }
    GrabThread* Thread() const { return grabThread.get(); }

    wxString name;
    wxString settings;
    int lprIndex = -1;
    wxString lprName;
    int sampling = 0;
    int x1 = 0, x2 = 1000, y1 = 0, y2 = 1000;
    int minCharHeight = 10, maxCharHeight = 50;
    int useTemplate = 0;
    TransitTracker* tracker = nullptr;
    int paused = 0;

private:
    std::unique_ptr<CameraPlugin> camera;
    std::unique_ptr<GrabThread> grabThread;
};

}  // namespace signalwatch
