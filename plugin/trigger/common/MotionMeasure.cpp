/*
 * Turns a lane image into one motion number: the box around the live points is cut from the grey
 * image, scaled, blurred and compared with the area image of the call before. What is carried from
 * call to call sits in the record, so emptying previousAreaImage starts the comparison afresh. The
 * image lock covers the work from the cut to the decision; the area lock is held only while the
 * points are read.
 */
#include "MotionMeasure.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <opencv2/imgproc.hpp>

#include "CropGreyRect.h"

namespace trigger {

namespace {

// One colour order everywhere: three channels are red, green, blue.
bool MakeGrey(const cv::Mat& image, cv::Mat& grey)
{
    if (image.empty() || image.depth() != CV_8U) return false;
    if (image.channels() == 1) {
        grey = image;   // only read
        return true;
    }
    if (image.channels() != 3) return false;
    cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
    return !grey.empty();
}

struct AreaBox {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Usable() const { return y1 - y0 > 10 && x1 - x0 > 10; }
};

// The box of the live points in pixels of a width x height frame. Per mille products in
// 64 bits: the points come from stored texts.
AreaBox BoxOf(TriggerRecord& r, int width, int height)
{
    // Without points these start values give a left edge far beyond the right one, so Usable()
    // fails. Points at x 250 to 750 in a 640 wide image give 160 to 480; a point at 1000 gives
    // 640, cut to 639.
    std::int64_t minX = 16777215, minY = 16777215, maxX = 0, maxY = 0;
    {
        std::lock_guard<std::mutex> area(r.areaLock);
        for (const AreaPoint& p : r.livePoints) {
            minX = std::min<std::int64_t>(minX, p.x);
            maxX = std::max<std::int64_t>(maxX, p.x);
            minY = std::min<std::int64_t>(minY, p.y);
            maxY = std::max<std::int64_t>(maxY, p.y);
        }
    }
    AreaBox b;
    b.x0 = std::max<std::int64_t>(0, minX * width / 1000);
    b.x1 = maxX * width / 1000;
    if (b.x1 >= width) b.x1 = width - 1;
    b.y0 = std::max<std::int64_t>(0, minY * height / 1000);
    b.y1 = maxY * height / 1000;
    if (b.y1 >= height) b.y1 = height - 1;
    return b;
}

}  // namespace

int MeasureMotion(const cv::Mat& image, TriggerRecord& r, MotionDecision& decision, ImageLock lock)
{
    // Locked only for ImageLock::Take: with Held the calling thread already owns this mutex and
    // must not lock it again.
    std::unique_lock<std::mutex> held(r.imageLock, std::defer_lock);
    if (r.liveAreaDefined.load() == 0) {
        if (lock == ImageLock::Take) held.lock();
        r.motionState = 0;
        decision.NoArea();
        return 0;
    }
    try {
        cv::Mat grey;
        if (!MakeGrey(image, grey)) return -1;
        // BoxOf has let go of the area lock when the image lock is taken below, which keeps the
        // record's lock order.
        const AreaBox box = BoxOf(r, grey.cols, grey.rows);

        if (lock == ImageLock::Take) held.lock();
        if (box.Usable()) {
            const cv::Mat cut = CropGreyRect(grey, static_cast<int>(box.x0), static_cast<int>(box.y0),
                                             static_cast<int>(box.x1 - box.x0), static_cast<int>(box.y1 - box.y0));
            if (!cut.empty()) {
                cv::Mat scaled;
                cv::resize(cut, scaled, cv::Size(kAreaSide, kAreaSide), 0, 0, cv::INTER_LINEAR);
                // A new Mat of its own, so the blur in place below cannot write into the caller's
                // image, whose pixels a one-channel grey shares.
                r.areaImage = scaled;
            }
        }
        if (r.areaImage.empty()) return 0;

        cv::GaussianBlur(r.areaImage, r.areaImage, cv::Size(5, 5), 1.1);
        // The first image is compared with itself: the value is 0 and the decision still runs.
        if (r.previousAreaImage.empty()) {
            r.previousAreaImage = r.areaImage.clone();
            r.differenceImage = cv::Mat(r.areaImage.size(), CV_8UC1, cv::Scalar(0));
        }
        cv::absdiff(r.areaImage, r.previousAreaImage, r.differenceImage);
        // If 4000 of the 40000 pixels differ by 50 and the rest by 0, the value is 5.0.
        const float value = static_cast<float>(cv::mean(r.differenceImage)[0]);
        r.motionValue = value;
        // A deep copy: with shared pixels, the next blur in place could change both images and
        // hide the difference.
        r.previousAreaImage = r.areaImage.clone();
        decision.Decide(value);
        return 0;
    } catch (const cv::Exception&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace trigger
