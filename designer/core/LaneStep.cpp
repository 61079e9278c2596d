/*
 * Takes one crop through the lane's chain and keeps what the next crop needs. Process makes the
 * grey copy, gets a trigger state, computes the search window and runs the LPR plug-in only when
 * that state is non-zero. The plug-in's result list is then read up to three times, by Overlay, by
 * the report loop and by FillResultRing, so it may be cleared only at the end. The best accepted
 * read becomes the seed box for the next package's window. Output calls run under LprOutputMutex,
 * the shown lane's ring under LaneResultMutex.
 */
#include "LaneStep.h"

#include <map>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include "LPRPlugin.h"
#include "LaneOverlay.h"
#include "LprCsvLog.h"
#include "MessageIds.h"
#include "NetVideoServices.h"
#include "Project.h"
#include "StreamPacing.h"
#include "TriggerPlugin.h"
#include "Utf8Text.h"
#include "platform/Tick.h"

// One mutex per trigger instance, so lanes with different triggers do not wait for each other.
// mapMutex covers only the look-up; the returned reference stays valid because entries are never
// erased.
std::mutex& TriggerCallLock(TriggerPlugin* trigger)
{
    // Trigger instances are never destroyed while the program runs, so their locks stay.
    static std::mutex mapMutex;
    static std::map<TriggerPlugin*, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> l(mapMutex);
    auto& m = locks[trigger];
    if (!m) m = std::make_unique<std::mutex>();
    return *m;
}

namespace {
struct Read {
    wxString plate;
    int score = 0;
    int rect[4] = {0, 0, 0, 0};
    int charHeight = 0;
    int templateMatch = -1;
    wxString info;
};

// Copies result i out of the plug-in. Its rect is x, y, width, height relative to the search
// window, so callers add the window's origin.
Read FetchRead(LPRPlugin* plugin, int i)
{
    Read r;
    plugin->GetResult(i, &r.plate, &r.score, r.rect, &r.charHeight, &r.templateMatch, &r.info);
    return r;
}
}

// Only the plug-in pointer and the clock reference are stored: both must outlive this object, and
// plugin must not be null.
LaneStep::LaneStep(int laneId, int deltaRoiX, int deltaRoiY, LPRPlugin* plugin, bool sceneOnly, Clock& clock)
    : deltaRoiX_(deltaRoiX), deltaRoiY_(deltaRoiY), plugin_(plugin), clock_(clock)
{
    ref_.laneId = laneId;
    ref_.sceneOnly = sceneOnly;
}

// A fresh MotionDetector has no background, so the next crop it sees becomes one. window_ and
// triggerState_ are left alone because Process sets both before using them.
void LaneStep::Reset(std::uint32_t startTick)
{
    seedValid_ = false;
    for (int& v : seedBox_) v = 0;
    motion_ = MotionDetector();
    nextOverlayTick_ = startTick;
}

void LaneStep::Process(LPRPackage& p)
{
    {
        // This must come first: the integrator gets the picture as it was queued, and that image
        // is deleted a few lines below.
        wxMutexLocker out(LprOutputMutex);
        UpdateIntegratorFrame(ref_, *p.image);
    }
    // Grey by RGB weights; the package keeps the grey copy from here on.
    cv::Mat grey;
    cv::cvtColor(*p.image, grey, cv::COLOR_RGB2GRAY);
    delete p.image;
    // The clone gives the package its own pixels, so the window frame FillResultRing draws there
    // does not touch grey.
    p.image = new cv::Mat(grey.clone());
    const int W = grey.cols, H = grey.rows;

    const wxString pinText = TheProject.GetBoardPinStates();

    // State 0 means no recognition. It stays 0 for an unknown lane, and for a trigger without a
    // plug-in. A lane whose trigger name finds nothing gets 1, so every crop is searched, with the
    // motion box as a hint. Otherwise the trigger plug-in decides.
    triggerState_ = 0;
    bool motionRan = false;
    Lane* L = TheProject.GetLaneById(ref_.laneId);
    if (!L) {
        motion_.Update(grey);
        motionRan = true;
    } else {
        Trigger* t = TheProject.GetTriggerByName(L->trigname);
        if (!t) {
            triggerState_ = 1;
            motion_.Update(grey);
            motionRan = true;
        } else if (t->plugin) {
            // Held over all three calls: otherwise another lane could feed its own crop between
            // this ProcessFrame and GetTriggerState, and this lane would read the wrong state.
            std::lock_guard<std::mutex> tl(TriggerCallLock(t->plugin));
            t->plugin->ProcessFrame(grey.data, W, H, 1);
            t->plugin->SetPinStates(pinText);
            triggerState_ = t->plugin->GetTriggerState();
        }
    }

    // seedValid_ and seedBox_ still describe the previous package here. motionRan tells whether
    // the motion box belongs to this crop; when it is false the box is left from an earlier
    // update.
    window_ = ComputeSearchWindow(W, H, deltaRoiX_, deltaRoiY_, seedValid_, seedBox_, motionRan,
                                  motion_.motionBox());
    const int wx0 = window_.x, wy0 = window_.y;

    if (triggerState_ != 0 && WindowReadable(window_)) {
        // A plain sub-matrix would share grey's pixels and its row stride; the clone is continuous
        // and separate.
        cv::Mat roi = grey(cv::Rect(window_.x, window_.y, window_.w, window_.h)).clone();
        plugin_->ClearResults();
        plugin_->ProcessFrame(&roi);
    }

    if (L && L->port > 0)
        Overlay(L->name, L->port, L->FPS, L->FrameDim, L->bitrate, grey);

    // The seed lasts one package: without an accepted read below, the next window is computed
    // without it.
    seedValid_ = false;
    int best = 0;
    const int count = plugin_->GetResultCount();
    for (int i = 0; i < count; ++i) {
        const Read r = FetchRead(plugin_, i);
        // This average, not the raw score, is tested, reported and compared for the seed. Overlay
        // shows the raw score instead.
        const int avg = ReadAverage(r.plate, r.score);
        if (!ReadAccepted(r.plate, avg)) continue;
        if (L && L->CreateLogs)
            WriteLPRLog(ToUtf8(TheProject.startFolder), L->name, r.plate, r.charHeight, r.info,
                        wxDateTime::Now());
        LPRResult out;
        // From window to crop coordinates: a rect at x 40 in a window starting at 200 is reported
        // at 240. Width and height need no shift.
        out.box[0] = r.rect[0] + wx0;
        out.box[1] = r.rect[1] + wy0;
        out.box[2] = r.rect[2];
        out.box[3] = r.rect[3];
        out.confidence = avg;
        out.templateMatch = r.templateMatch;
        out.charHeight = r.charHeight;
        out.info = r.info;
        out.plate = r.plate;
        // Strictly greater, so the first of equal reads keeps the seed: with averages 70, 85, 85
        // the second read's box stays.
        if (avg > best) {
            for (int k = 0; k < 4; ++k) seedBox_[k] = out.box[k];
            best = avg;
        }
        seedValid_ = true;
        if (!ref_.sceneOnly) {
            wxMutexLocker o(LprOutputMutex);
            SendLPRResult(ref_, out, 1, p);
        }
    }
    // Nothing accepted: an empty result with count 0 is reported. A scene-only lane sends it only
    // if its integrator's plug-in wants scene reports, and sends nothing at all when reads were
    // accepted.
    if (!seedValid_) {
        wxMutexLocker o(LprOutputMutex);
        if (!ref_.sceneOnly) {
            SendLPRResult(ref_, LPRResult(), 0, p);
        } else if (L) {
            Integrator* in = TheProject.GetIntegratorByName(L->intname);
            if (in && in->plugin && in->plugin->WantsSceneReports())
                SendLPRResult(ref_, LPRResult(), 0, p);
        }
    }

    // The ring reads the plug-in's results again, so it is filled before they are cleared. The
    // clearing matters for the next package too: with trigger state 0 it skips the plug-in but
    // still reads the list.
    FillResultRing(p);
    plugin_->ClearResults();
}

void LaneStep::Overlay(const wxString& laneName, int port, int fps, int frameDim, int bitrate, const cv::Mat& grey)
{
    wxMutexLocker o(LprOutputMutex);
    NetVideoServices& net = TheNetVideo();
    if (!net.RtspServerRunning()) return;
    // Done before the pacing test, so the stream is registered even when this frame is not due. It
    // also brings the stream back after a server restart emptied the registry.
    if (net.HasLiveStream(laneName) == 0) net.AddLiveStream(laneName, bitrate);
    if (!StreamFrameDue(clock_.Tick(), nextOverlayTick_, StreamPeriodMs(fps), true)) return;

    cv::Mat overlay;
    cv::cvtColor(grey, overlay, cv::COLOR_GRAY2RGB);
    const int count = plugin_->GetResultCount();
    for (int i = 0; i < count; ++i) {
        const Read r = FetchRead(plugin_, i);
        LPRResult d;
        d.plate = r.plate;
        d.confidence = r.score;
        d.box[0] = r.rect[0] + window_.x;
        d.box[1] = r.rect[1] + window_.y;
        d.box[2] = r.rect[2];
        d.box[3] = r.rect[3];
        DrawLPRResult(overlay, d);
    }
    int sw = 0, sh = 0;
    StreamSize(grey.cols, grey.rows, frameDim, sw, sh);
    // cv::resize throws on an empty target size, so such a frame is dropped.
    if (sw <= 0 || sh <= 0) return;
    cv::Mat scaled;
    cv::resize(overlay, scaled, cv::Size(sw, sh), 0, 0, cv::INTER_LINEAR);
    net.SetLiveStreamSize(laneName, sw, sh);
    net.PushLiveFrame(laneName, scaled.data, sw, sh);
}

void LaneStep::FillResultRing(LPRPackage& p)
{
    {
        // Released before LaneResultMutex is taken, so the two locks are never held together here.
        // Lanes not shown leave the ring alone and post no message.
        wxMutexLocker sel(SelectionMutex);
        if (TheProject.shownLaneId != ref_.laneId) return;
    }
    {
        wxMutexLocker ring(LaneResultMutex);
        int k = TheProject.laneResultIndex;
        if (k > 2 || k < 0) k = 0;
        if (seedValid_) {
            for (int j = 0; j < 10; ++j) {
                TheProject.laneResultUsed[k][j] = 0;
                TheProject.laneResultHeights[k][j] = 0;
            }
            // j advances only for accepted reads, so the used slots are contiguous from 0 and
            // reads after the tenth accepted one are left out.
            int j = 0;
            const int count = plugin_->GetResultCount();
            for (int i = 0; i < count && j < 10; ++i) {
                const Read r = FetchRead(plugin_, i);
                if (!ReadAccepted(r.plate, ReadAverage(r.plate, r.score))) continue;
                TheProject.laneResultUsed[k][j] = 1;
                TheProject.laneResultHeights[k][j] = r.charHeight;
                TheProject.laneResultBoxes[k][j] =
                    cv::Rect(r.rect[0] + window_.x, r.rect[1] + window_.y, r.rect[2], r.rect[3]);
                TheProject.laneResultPlates[k][j] = wxString::Format("%s", r.plate);
                ++j;
            }
        } else {
            for (int j = 0; j < 10; ++j) TheProject.laneResultUsed[k][j] = 0;
        }
        if (window_.w > 20)
            cv::rectangle(*p.image, cv::Point(window_.x, window_.y),
                          cv::Point(window_.x + window_.w, window_.y + window_.h), cv::Scalar(128), 2, cv::LINE_8);
        cv::Mat rgb;   // a new picture: the viewer may still hold the slot's old one
        cv::cvtColor(*p.image, rgb, cv::COLOR_GRAY2RGB);
        TheProject.laneResultRing[k] = rgb;
        // Three slots in turn: 0, 1, 2, then 0 again.
        TheProject.laneResultIndex = k + 1 > 2 ? 0 : k + 1;
    }
    // Posted after the ring lock is released, so a receiver that takes that lock does not have to
    // wait for this thread.
    PostDorvMessage(TheProject.lprEventSink, ID_NEW_FRAME, 1);
}
