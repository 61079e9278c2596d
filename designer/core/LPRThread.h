#pragma once
// One lane's worker: owns the lane's queue of crops and its LPR plug-in instance and runs
// the recognition step on one package after the other, oldest first. Joinable: Delete
// waits until the thread has stopped its plug-in and ended.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <wx/string.h>
#include "DorvApi.h"
#include "PackageQueue.h"

class Clock;

struct LprThreadSettings {
    int bufferLen = 0;
    int minCharHeight = 10;
    int maxCharHeight = 20;
    int deltaRoiX = 0;
    int deltaRoiY = 0;
    int laneId = 0;
    wxString laneName;
};

// "Lane <name> FPS:<frames per second>" as the rate report prints it (with its line feed).
DORV_API wxString FormatLaneRate(const wxString& laneName, unsigned frames, std::uint32_t elapsedMs);

class DORV_API LPRThread {
public:
    LPRThread(const LprThreadSettings& settings, Clock& clock);
    ~LPRThread();   // stops the thread if it still runs; releases the queued packages
    LPRThread(const LPRThread&) = delete;
    LPRThread& operator=(const LPRThread&) = delete;

    // Called by the grab thread with LanesMutex held; copies the pixels (3 bytes a pixel).
    int AddLPRPackage(const unsigned char* pixels, int width, int height);

    void Run();
    // Requests the end and waits for it; a package in the step is finished first.
    void Delete();

    bool sceneOnly() const { return sceneOnly_.load(); }
    size_t QueuedPackages() { return queue_.Size(); }
    PackageQueue& Queue() { return queue_; }
    unsigned StepsDone() const { return steps_.load(); }

private:
    void Entry();
    bool WaitForStop(unsigned ms);
    void ReportDroppedPackage(const char* what);

    const LprThreadSettings settings_;
    Clock& clock_;
    PackageQueue queue_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sceneOnly_{false};
    std::atomic<unsigned> steps_{0};
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
};
