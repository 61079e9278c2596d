#pragma once
// The settings dialog's own sampling of a camera: pulls the newest frame of the camera
// plug-in, cuts the chosen lane's box out of it, makes it the record's view crop, runs the
// trigger's measurement on it and tells the dialog that a frame is ready. Frames are never
// queued: each cycle works on the frame the plug-in has at that moment.
#include <atomic>
#include <functional>
#include <thread>

#include <opencv2/core.hpp>
#include <wx/string.h>

#include "TriggerRecord.h"
#include "platform/Tick.h"

class CameraPlugin;

namespace trigger {

// The lane box in per mille of the camera frame.
struct LaneBoxPerMille {
    int x1 = 0, x2 = 1000, y1 = 0, y2 = 1000;
};

class GrabThread {
public:
    // The measurement of the trigger on a crop, called with the record's image lock held.
    using Measure = std::function<void(const cv::Mat& crop)>;

    GrabThread(const wxString& cameraName, CameraPlugin* camera, const LaneBoxPerMille& box, TriggerRecord& record,
               Measure measure, Clock& clock = Clock::System());
    ~GrabThread();   // stops and joins
    GrabThread(const GrabThread&) = delete;
    GrabThread& operator=(const GrabThread&) = delete;

    void Run();
    // Ends the loop and waits for it; a paused thread is let go first.
    void Stop();
    bool running() const { return worker_.joinable(); }

    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_.load(); }

    const wxString& cameraName() const { return cameraName_; }
    // Cycles run so far (a frame handled or an empty poll), for tests and diagnostics.
    unsigned cycles() const { return cycles_.load(); }

private:
    void Loop();
    // One cycle's frame; false when the frame is skipped.
    bool Handle(const unsigned char* pixels, int width, int height, int bytesPerPixel);

    wxString cameraName_;
    CameraPlugin* camera_;
    LaneBoxPerMille box_;
    TriggerRecord& record_;
    Measure measure_;
    Clock& clock_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> cycles_{0};
    std::vector<unsigned char> buffer_;   // conversion buffer, sized to the frame
    std::thread worker_;
};

}  // namespace trigger
