/*
 * Copies crops into heap packages and hands them out oldest first, with one mutex guarding the
 * list. Add appends at the back; a consumer reads Front, which leaves the package queued, and then
 * calls PopFront, which frees it. A pointer from Front is therefore good only until that package
 * is popped or the queue is destroyed.
 */
#include "PackageQueue.h"

#include <cstring>
#include <opencv2/core.hpp>
#include <wx/debug.h>
#include "platform/Tick.h"

namespace {
void ReleasePackage(LPRPackage* p)
{
    delete p->image;
    delete p;
}
}

PackageQueue::~PackageQueue()
{
    for (LPRPackage* p : queue_) ReleasePackage(p);
}

int PackageQueue::Add(const unsigned char* pixels, int width, int height)
{
    {
        // An early look at the limit, so that a full queue costs no allocation or pixel copy.
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (static_cast<long long>(queue_.size()) >= bufferLen_) return 0;
    }
    if (width < 10 || height < 10) return 0;
    // Both sides must be at least 21: 9 x 50 is refused silently, 20 x 50 is refused with a
    // report.
    if (width <= 20 || height <= 20) {
        if (wxTheAssertHandler)   // as the assertion macros do: asserts may be disabled
            wxOnAssert("LPRThread.cpp", __LINE__, "LPRThread::AddLPRPackage", "pack->img",
                       "Cannot create pack image");
        return 0;
    }
    auto* pack = new LPRPackage();
    pack->image = new cv::Mat(height, width, CV_8UC3);
    std::memcpy(pack->image->data, pixels, static_cast<size_t>(width) * height * 3);
    pack->tick = clock_.Tick();
    pack->time = wxDateTime::UNow();
    pack->plate = "unknown";

    std::lock_guard<std::mutex> lock(queueMutex_);
    if (static_cast<long long>(queue_.size()) >= bufferLen_) {   // only one producer; stay bounded anyway
        ReleasePackage(pack);
        return 0;
    }
    queue_.push_back(pack);
    return 1;
}

LPRPackage* PackageQueue::Front()
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.empty() ? nullptr : queue_.front();
}

void PackageQueue::PopFront()
{
    LPRPackage* p = nullptr;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (queue_.empty()) return;
        p = queue_.front();
        queue_.pop_front();
    }
    // Freed outside the lock, so that releasing the image holds up no other thread.
    ReleasePackage(p);
}

size_t PackageQueue::Size()
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.size();
}
