#pragma once
// One sampling camera's worker: polls the camera plug-in for new frames, converts them to
// 3-byte pictures, feeds the camera's live stream, queues a masked crop on every lane of the
// camera and fills the camera view ring. Joinable: Delete waits for the thread's end.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>
#include <opencv2/core.hpp>
#include <wx/string.h>
#include "DorvApi.h"

class CameraPlugin;
class Clock;
class wxEvtHandler;

// Cuts the picture for every lane of that camera (exact name) and queues each crop on the
// lane's LPR thread; holds LanesMutex for the whole pass.
DORV_API void DispatchFrameToLanes(const wxString& cameraName, const cv::Mat& picture);

class DORV_API GrabThread {
public:
    explicit GrabThread(Clock& clock);
    ~GrabThread();
    GrabThread(const GrabThread&) = delete;
    GrabThread& operator=(const GrabThread&) = delete;

    // Set by the creator before Run; unchanged while the thread runs.
    int cameraId = 0;
    CameraPlugin* camera = nullptr;   // not owned
    wxString cameraName;
    wxEvtHandler* frameSink = nullptr;
    int streamPort = 0;
    int frameDim = 0;
    int streamFps = 0;

    // False when the thread could not be started.
    bool Run();
    void Delete();

    // One poll of the camera; true when a new frame was used. Used by Entry, and by tests
    // to step the loop by hand.
    bool RunCycle();
    // Prepares the state of a run (ticks and frame numbers) without a thread.
    void Begin();

private:
    void Entry();
    bool GrabAndDispatch();   // between BeginGrab and EndGrab; may throw
    void ReportDroppedFrame(const char* what);
    void FeedStream(const cv::Mat& picture);
    void FillViewRing(const cv::Mat& picture);

    Clock& clock_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<unsigned char> convertBuffer_;
    cv::Mat picture_;   // reused from frame to frame while its size stays (nothing keeps it past a cycle)
    std::uint32_t nextStreamTick_ = 0;
    std::uint32_t fpsReportTick_ = 0;
    unsigned frameCount_ = 0;
    int frameNo_ = -1;
    int lastFrameNo_ = -1;
    bool exceptionLogged_ = false;
};
