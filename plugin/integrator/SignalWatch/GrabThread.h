#pragma once
// The settings dialog's own live pipeline: polls the sampled camera, cuts the lane out of
// each frame, shows it in the preview, reads it with the chosen plate reader, feeds the
// reads to the tracker and asks it for a decision, and tells the dialog after every frame.
// It exists only while the dialog samples.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <wx/string.h>

#include "platform/Tick.h"

class CameraPlugin;
class LPRPlugin;
class PluginLPRManager;

namespace signalwatch {

class TransitTracker;


class GrabThread {
public:
    struct Setup {
        CameraPlugin* camera = nullptr;   // owned by the camera entry; never started or stopped here
        int x1 = 0, x2 = 1000, y1 = 0, y2 = 1000;   // the lane box, per mille of the frame
        int minCharHeight = 10, maxCharHeight = 50;
        int useTemplate = 0;
        wxString lprName;                 // the reader's type; no reader when the loader has none of it
        PluginLPRManager* lprLoader = nullptr;
        TransitTracker* tracker = nullptr;
    };

    GrabThread(const Setup& setup, Clock& clock = Clock::System());
    ~GrabThread();
    GrabThread(const GrabThread&) = delete;
    GrabThread& operator=(const GrabThread&) = delete;

    void Run();
    // Lets a paused loop go, asks the run to end and waits for it.
    void Stop();
    bool Running() const { return thread.joinable(); }
    // Nonzero holds the loop at the end of the current cycle.
    void SetPaused(int value) { paused = value; }
    int Paused() const { return paused.load(); }

private:
    void Entry();
    void Cycle(LPRPlugin* lpr);
    void Read(LPRPlugin* lpr, const cv::Mat& crop);

    Setup setup;
    Clock& clock;
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> paused{0};
    // State of one run.
    std::vector<unsigned char> scratch;
    bool fedBefore = false;
    std::uint32_t lastFedTick = 0;
};

}  // namespace signalwatch
