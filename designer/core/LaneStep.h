#pragma once
// The work of a lane thread for one queued crop: integrator frame, grey image, trigger or
// motion detector, search window, LPR plug-in, overlay stream, CSV log, reports and the
// lane result ring. Keeps the lane state from package to package.
#include <cstdint>
#include <mutex>
#include <string>
#include "DorvApi.h"
#include "LPRPackage.h"
#include "LaneOutput.h"
#include "MotionDetector.h"
#include "SearchWindow.h"

class Clock;
class LPRPlugin;
class TriggerPlugin;

// The lock under which a lane makes its three calls on a trigger instance that several
// lanes may share.
DORV_API std::mutex& TriggerCallLock(TriggerPlugin* trigger);

class DORV_API LaneStep {
public:
    LaneStep(int laneId, int deltaRoiX, int deltaRoiY, LPRPlugin* plugin, bool sceneOnly, Clock& clock);

    // Clears the lane state: no seed, empty background, overlay due at startTick.
    void Reset(std::uint32_t startTick);
    // Runs the step on the queue's front package; its image is replaced by the grey copy.
    void Process(LPRPackage& package);

    bool seedValid() const { return seedValid_; }
    const int* seedBox() const { return seedBox_; }
    const SearchWindow& lastWindow() const { return window_; }
    int lastTriggerState() const { return triggerState_; }

private:
    void Overlay(const wxString& laneName, int port, int fps, int frameDim, int bitrate, const cv::Mat& grey);
    void FillResultRing(LPRPackage& package);

    LaneRef ref_;
    int deltaRoiX_, deltaRoiY_;
    LPRPlugin* plugin_;
    Clock& clock_;
    std::string logFolder_;
    int seedBox_[4] = {0, 0, 0, 0};
    bool seedValid_ = false;
    MotionDetector motion_;
    std::uint32_t nextOverlayTick_ = 0;
    SearchWindow window_;
    int triggerState_ = 0;
};
