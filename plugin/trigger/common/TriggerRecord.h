#pragma once
// The part of a trigger's state record that every trigger plug-in shares: the detection
// area, the motion measurement's images and results, and the locks that guard them.
// The running instance, its settings dialog, the dialog's grab thread and the view all
// work on the one record of that instance.
//
// Lock order: image lock, then area lock (then a plug-in's own locks); no lock is taken
// twice by one thread. Fields read without a lock by another thread are atomics.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

class wxEvtHandler;

namespace trigger {

// A point of the detection area, per mille of the lane crop (0..1000 in a sane text).
struct AreaPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const AreaPoint& o) const { return x == o.x && y == o.y; }
};

// A complete area has this many points.
constexpr int kAreaPoints = 4;

struct TriggerRecord {
    // The open settings dialog, to which the grab thread posts its frames; none while closed.
    std::atomic<wxEvtHandler*> dialog{nullptr};
    // A frame notice waits in the dialog's queue. The next is posted only once the dialog has
    // taken it: a dialog slower than the camera would otherwise never empty its queue.
    std::atomic<bool> sampleAnnounced{false};

    std::mutex imageLock;   // view crop and the three area images (and the decision after them)
    cv::Mat viewCrop;       // newest crop sampled by the dialog, 8-bit 3 channels

    std::mutex areaLock;    // area flags, points and directions
    // Live: what the detection uses and the dialog edits. Saved: what the settings text holds.
    std::atomic<std::int32_t> liveAreaDefined{0};
    std::int32_t savedAreaDefined = 0;
    std::vector<AreaPoint> livePoints;
    std::vector<AreaPoint> savedPoints;
    std::int32_t liveDirection = 0;
    std::int32_t savedDirection = 0;

    std::atomic<float> motionValue{0.0f};   // mean grey difference of the last measurement
    std::atomic<float> threshold{0.0f};     // derived from the sensitivity

    cv::Mat areaImage;           // 200 x 200 grey, the area of the newest frame, smoothed
    cv::Mat previousAreaImage;   // the same of the frame before
    cv::Mat differenceImage;     // their absolute difference

    std::atomic<std::int32_t> motionState{0};   // 0/1
    std::int32_t sensitivity = 0;               // 0 least .. 100 most sensitive
    std::int32_t persistence = 0;               // the plug-in gives it its unit
};

// Makes handler the dialog that gets the frame notices (nullptr: none). A notice still
// waiting at the old one does not hold up the new one.
inline void SetDialog(TriggerRecord& r, wxEvtHandler* handler)
{
    r.dialog = handler;
    r.sampleAnnounced = false;
}

// Drops the view crop and the three area images; the caller holds the image lock.
inline void DropImages(TriggerRecord& r)
{
    r.viewCrop.release();
    r.areaImage.release();
    r.previousAreaImage.release();
    r.differenceImage.release();
}

}  // namespace trigger
