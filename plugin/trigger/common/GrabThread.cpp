/*
 * Grabs camera frames on a worker thread, cuts out the lane box and hands the crop to the measure
 * callback. Run starts the loop and Stop ends it; Handle stores each crop in the shared record and
 * tells the dialog about the first sample.
 */
#include "GrabThread.h"

#include <cstdio>
#include <exception>

#include "CameraPlugin.h"
#include "FrameConversion.h"
#include "LaneBox.h"
#include "MessageIds.h"

namespace trigger {

GrabThread::GrabThread(const wxString& cameraName, CameraPlugin* camera, const LaneBoxPerMille& box,
                       TriggerRecord& record, Measure measure, Clock& clock)
    : cameraName_(cameraName), camera_(camera), box_(box), record_(record), measure_(std::move(measure)), clock_(clock)
{
}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined first.
GrabThread::~GrabThread() { Stop(); }

void GrabThread::Run()
{
    // The thread stays joinable even after its loop has ended, so a new Run needs a Stop before
    // it.
    if (worker_.joinable()) return;
    stop_ = false;
    worker_ = std::thread([this] { Loop(); });
}

void GrabThread::Stop()
{
    paused_ = false;
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

bool GrabThread::Handle(const unsigned char* pixels, int width, int height, int bytesPerPixel)
{
    cv::Mat frame;
    if (!ConvertFramePixels(pixels, width, height, bytesPerPixel, buffer_, frame)) return false;
    const cv::Rect box = LaneBoxRect(width, height, box_.x1, box_.x2, box_.y1, box_.y2);
    cv::Mat cut;
    if (!box.empty()) cut = frame(box).clone();
    {
        // The callback runs with the image lock held and must not take it again, as std::mutex is
        // not recursive.
        std::lock_guard<std::mutex> image(record_.imageLock);
        record_.viewCrop = cut;
        if (measure_) measure_(record_.viewCrop);
    }
    wxEvtHandler* dialog = record_.dialog.load();
    // The exchange lets one message through until the flag is cleared. Without a dialog the flag
    // is left untouched.
    if (dialog && !record_.sampleAnnounced.exchange(true)) PostDorvMessage(dialog, ID_SAMPLE_READY, 0);
    return true;
}

void GrabThread::Loop()
{
    if (!camera_) return;
    int frameNumber = -1;
    while (!stop_) {
        const std::uint32_t start = clock_.Tick();
        bool handled = false;
        try {
            camera_->BeginGrab();
            int width = 0, height = 0, bytesPerPixel = 0;
            const unsigned char* pixels = camera_->GetFrame(&width, &height, &bytesPerPixel, &frameNumber);
            if (width > 0 && height > 0 && pixels && frameNumber != -1)
                handled = Handle(pixels, width, height, bytesPerPixel);
            camera_->EndGrab();
        } catch (const std::exception& e) {
            // A plug-in that throws loses this cycle, not the dialog.
            std::fprintf(stderr, "GrabThread %s: %s\n", cameraName_.utf8_string().c_str(), e.what());
        }
        ++cycles_;
        // A handled cycle of 12 ms is followed by a 10 ms sleep, one of 25 ms by none. Unhandled
        // cycles sleep regardless, so a camera without frames does not keep the loop spinning.
        if (!handled || TickElapsed(start, clock_.Tick()) < 20) clock_.SleepMs(10);
        while (paused_ && !stop_) clock_.SleepMs(100);
    }
}

}  // namespace trigger
