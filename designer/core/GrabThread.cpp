/*
 * Polls one camera and spreads each new frame to the live stream, the lanes and the view ring.
 * Entry calls Begin once and then RunCycle until stopped; RunCycle brackets GrabAndDispatch with
 * BeginGrab and EndGrab. The frame is converted into picture_, which the three consumers share and
 * the next frame overwrites. The locks on lanes, ring and selection are taken one after another,
 * never nested in this code.
 */
#include "GrabThread.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <opencv2/imgproc.hpp>
#include "CameraPlugin.h"
#include "FrameConversion.h"
#include "LPRThread.h"
#include "LaneCrop.h"
#include "MessageIds.h"
#include "NetVideoServices.h"
#include "Project.h"
#include "StreamPacing.h"
#include "platform/Tick.h"

namespace {
const std::uint32_t kViewRequestLifeMs = 1200000;   // 20 minutes
}

void DispatchFrameToLanes(const wxString& cameraName, const cv::Mat& picture)
{
    const int W = picture.cols, H = picture.rows;
    wxMutexLocker lock(LanesMutex);
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) {
        Lane& lane = TheProject.lanes[i];
        if (lane.camname != cameraName) continue;
        std::vector<LanePoint> shape;
        shape.reserve(lane.shape.size());
        for (const ShapePoint& p : lane.shape) shape.push_back({p.x, p.y});
        const LaneCropPlan plan = PlanLaneCrop(W, H, lane.X1, lane.Y1, lane.X2, lane.Y2, shape);
        const cv::Mat mask = MakeLaneMask(plan);
        // An empty mask means there is nothing to cut for this lane; the other lanes still get
        // their crops.
        if (mask.empty()) continue;
        const cv::Mat crop = MaskedCrop(picture, mask, plan.x0, plan.y0, plan.width, plan.height);
        if (crop.empty() || !lane.lprThread) continue;
        lane.lprThread->AddLPRPackage(crop.data, crop.cols, crop.rows);
    }
}

GrabThread::GrabThread(Clock& clock) : clock_(clock) {}

GrabThread::~GrabThread() { Delete(); }

bool GrabThread::Run()
{
    // A second call while the thread object is still joinable counts as success and starts
    // nothing.
    if (thread_.joinable()) return true;
    stop_ = false;
    try {
        thread_ = std::thread([this] { Entry(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void GrabThread::Delete()
{
    // The flag is read between cycles, so a frame in progress is finished first. Without a thread
    // this only sets the flag, so repeated calls do no harm.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void GrabThread::Begin()
{
    nextStreamTick_ = fpsReportTick_ = clock_.Tick();
    frameCount_ = 0;
    frameNo_ = -1;
    lastFrameNo_ = -1;
}

void GrabThread::Entry()
{
    Begin();
    if (!camera) return;
    while (!stop_.load()) {
        // The pause comes only when there was no new frame; after a used frame the camera is
        // polled again at once.
        if (!RunCycle()) clock_.SleepMs(10);
    }
    convertBuffer_.clear();
    convertBuffer_.shrink_to_fit();
    picture_.release();
}

bool GrabThread::RunCycle()
{
    camera->BeginGrab();
    bool grabbed = false;
    try {
        grabbed = GrabAndDispatch();
    } catch (const std::exception& e) {
        // The frame is dropped; the camera goes on. Logged once: it may repeat per frame.
        ReportDroppedFrame(e.what());
    } catch (...) {
        ReportDroppedFrame("unknown exception");
    }
    // Reached after an exception too, since both handlers fall through to here, so every BeginGrab
    // gets its EndGrab.
    camera->EndGrab();
    return grabbed;
}

void GrabThread::ReportDroppedFrame(const char* what)
{
    if (exceptionLogged_) return;
    exceptionLogged_ = true;
    fprintf(stderr, "VIDEOSOURCE %s: frame dropped: %s\n", static_cast<const char*>(cameraName.utf8_str()), what);
}

bool GrabThread::GrabAndDispatch()
{
    int width = 0, height = 0, bpp = 0;
    const unsigned char* frame = camera->GetFrame(&width, &height, &bpp, &frameNo_);
    // A frame number equal to the last one means the camera has nothing new. Begin sets both
    // numbers to -1, so a plug-in that leaves the number at -1 never delivers a frame.
    if (width <= 0 || height <= 0 || !frame || frameNo_ == lastFrameNo_) return false;
    ++frameCount_;
    const std::uint32_t now = clock_.Tick();
    // The count is divided by the nominal 30 seconds: 450 frames print as 15.0.
    if (TickElapsed(fpsReportTick_, now) > 30000) {
        fprintf(stdout, "VIDEOSOURCE %s W:%d H:%d FPS:%.1f\n", static_cast<const char*>(cameraName.utf8_str()),
                width, height, frameCount_ / 30.0);
        fflush(stdout);
        fpsReportTick_ = now;
        frameCount_ = 0;
    }
    // Noted before the conversion, so a frame that cannot be converted or throws is not tried
    // again.
    lastFrameNo_ = frameNo_;
    if (ConvertFrame(frame, width, height, bpp, convertBuffer_, picture_)) {
        FeedStream(picture_);
        DispatchFrameToLanes(cameraName, picture_);
        FillViewRing(picture_);
    }
    return true;
}

void GrabThread::FeedStream(const cv::Mat& picture)
{
    NetVideoServices& net = TheNetVideo();
    if (!net.RtspServerRunning() || streamPort <= 0) return;
    if (!StreamFrameDue(clock_.Tick(), nextStreamTick_, StreamPeriodMs(streamFps), false)) return;
    int sw = 0, sh = 0;
    StreamSize(picture.cols, picture.rows, frameDim, sw, sh);
    if (sw <= 0 || sh <= 0) return;
    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(sw, sh), 0, 0, cv::INTER_LINEAR);
    // Looked up by id for each streamed frame, and its SOAP thread may be absent, so both are
    // checked before use.
    Camera* cam = TheProject.GetCameraById(cameraId);
    if (cam && cam->port > 0 && cam->soapThread) cam->soapThread->SetVideoSize(sw, sh, streamFps);
    net.SetLiveStreamSize(cameraName, sw, sh);
    net.PushLiveFrame(cameraName, scaled.data, sw, sh);
}

void GrabThread::FillViewRing(const cv::Mat& picture)
{
    // The tick is copied under the lock and judged after it is released.
    std::uint32_t requested = 0;
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        requested = TheProject.viewRequestTick;
    }
    if (TickElapsed(requested, clock_.Tick()) >= kViewRequestLifeMs) return;
    {
        wxMutexLocker sel(SelectionMutex);
        // Only the camera now being viewed fills the ring, which all cameras share.
        if (TheProject.viewedCameraId != cameraId) return;
    }
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        int k = TheProject.cameraViewIndex;
        // An index outside the three slots starts again at 0; the slots are then filled in the
        // order 0, 1, 2, 0.
        if (k < 0 || k > 2) k = 0;
        // A deep copy, because picture_ reuses its buffer for the next frame while the viewer may
        // still read this one.
        TheProject.cameraViewRing[k] = picture.clone();
        TheProject.cameraViewIndex = k + 1 > 2 ? 0 : k + 1;
    }
    PostDorvMessage(frameSink, ID_NEW_FRAME, 0);
}
