/*
 * Samples a camera on its own thread: a cycle takes a frame, converts it, crops the lane, hands
 * the crop to the tracker as preview and gives it to the plate reader, whose reads go to the same
 * tracker. Run starts the thread and Stop joins it; the reader lives only inside Entry. A standard
 * exception in a cycle costs that frame, not the run. The stop and pause flags are atomic because
 * they are set from outside the thread.
 */
#include "GrabThread.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "CameraPlugin.h"
#include "FrameConversion.h"
#include "LPRPlugin.h"
#include "LaneImage.h"
#include "PluginLPRManager.h"
#include "TransitTracker.h"

namespace signalwatch {

GrabThread::GrabThread(const Setup& s, Clock& c) : setup(s), clock(c) {}

GrabThread::~GrabThread() { Stop(); }

void GrabThread::Run()
{
    // A joinable thread may have left its loop already, but it still needs Stop first: assigning
    // over a joinable std::thread terminates the program.
    if (thread.joinable()) return;
    stopRequested = false;
    thread = std::thread([this] { Entry(); });
}

void GrabThread::Stop()
{
    paused = 0;
    stopRequested = true;
    if (thread.joinable()) thread.join();
}

void GrabThread::Entry()
{
    if (!setup.camera) return;
    fedBefore = false;
    lastFedTick = 0;

    std::unique_ptr<LPRPlugin> lpr;
    if (setup.lprLoader) lpr.reset(setup.lprLoader->GetLPRPlugin(setup.lprName));
    if (lpr) {
        LprStartArgs args;
        args.minCharHeight = setup.minCharHeight;
        args.maxCharHeight = setup.maxCharHeight;
        // No template file: nothing writes one for the preview, and the host names no
        // project folder; the reader runs without templates.
        args.templatesFile = wxString();
        args.useTemplate = setup.useTemplate ? "1" : "0";
        try {
            lpr->Start(args);
        } catch (const std::exception& e) {
            fprintf(stderr, "SignalWatch: the plate reader did not start: %s\n", e.what());
            lpr.reset();
        }
    }

    bool reported = false;
    while (!stopRequested) {
        try {
            Cycle(lpr.get());
        } catch (const std::exception& e) {
            // A plug-in that throws loses this frame, not the sampling; said once.
            if (!reported) fprintf(stderr, "SignalWatch: frame dropped: %s\n", e.what());
            reported = true;
            // The exception may have left Cycle with the grab still open, so it is ended here.
            setup.camera->EndGrab();
            clock.SleepMs(10);
        }
        while (paused && !stopRequested) clock.SleepMs(100);
    }

    if (lpr) {
        try {
            lpr->ClearResults();
            lpr->Stop();
        } catch (const std::exception& e) {
            fprintf(stderr, "SignalWatch: the plate reader did not stop cleanly: %s\n", e.what());
        }
    }
    // clear alone would keep the capacity of the conversion buffer between runs.
    scratch.clear();
    scratch.shrink_to_fit();
}

void GrabThread::Cycle(LPRPlugin* lpr)
{
    const std::uint32_t started = clock.Tick();
    int width = 0, height = 0, bytesPerPixel = 0, frameNumber = -1;
    CameraPlugin* camera = setup.camera;
    camera->BeginGrab();
    const unsigned char* frame = camera->GetFrame(&width, &height, &bytesPerPixel, &frameNumber);
    // A frame the camera returns again is processed again: the tracker only refreshes.
    cv::Mat picture;
    const bool taken = width > 0 && height > 0 && frame && frameNumber != -1 &&
                       ConvertFramePixels(frame, width, height, bytesPerPixel, scratch, picture);
    if (!taken) {
        camera->EndGrab();
        clock.SleepMs(10);
        return;
    }
    const cv::Rect box = LaneCropRect(setup.x1, setup.x2, setup.y1, setup.y2, picture.cols, picture.rows);
    if (!box.empty()) {
        // The tracker gets its own copy, so drawing on the preview cannot change the crop that the
        // reader's image is made from.
        const cv::Mat crop = picture(box).clone();
        setup.tracker->SetPreview(crop.clone());
        if (lpr) Read(lpr, crop);
    }
    setup.tracker->AnnouncePreview();
    picture.release();
    camera->EndGrab();
    // A cycle under 20 ms is followed by a pause, so that a quick camera does not keep the loop
    // spinning.
    if (TickElapsed(started, clock.Tick()) < 20) clock.SleepMs(10);
}

void GrabThread::Read(LPRPlugin* lpr, const cv::Mat& crop)
{
    TransitTracker& tracker = *setup.tracker;
    cv::Mat grey = ReaderImage(crop);
    lpr->ClearResults();
    lpr->ProcessFrame(&grey);
    const int count = lpr->GetResultCount();
    const std::uint32_t readTick = clock.Tick();
    bool fed = false;
    for (int i = 0; i < count; ++i) {
        wxString plate, info;
        int confidence = 0, rect[4] = {0, 0, 0, 0}, b = 0, c = 0;
        lpr->GetResult(i, &plate, &confidence, rect, &b, &c, &info);
        if (plate.empty()) continue;
        const cv::Rect box(rect[0], rect[1], rect[2], rect[3]);
        tracker.DrawOnPreview(box);
        // The tracker takes reads at most once per 50 ms: all reads of a frame, or none.
        if (fed || !fedBefore || TickElapsed(lastFedTick, clock.Tick()) > 50) {
            // Once set, this lets the frame's remaining reads through, while lastFedTick moves
            // only after the loop. With a last feed at tick 1000, a frame at 1050 is held back and
            // one at 1051 is fed.
            fed = true;
            tracker.AddRead(plate, box, confidence, readTick);
            tracker.MergeTracks();
        }
    }
    wxString plate;
    // Asked even when this frame brought no reads.
    if (tracker.DecideTransit(&plate, readTick)) tracker.FindStopLineFrame();
    if (fed) {
        fedBefore = true;
        lastFedTick = clock.Tick();
    }
}

}  // namespace signalwatch
