#pragma once
// A lane's bounded queue of crops, oldest first. The queue owns the packages and their images.
#include <cstdint>
#include <deque>
#include <mutex>
#include "LPRPackage.h"
#include "DorvApi.h"

class Clock;

class DORV_API PackageQueue {
public:
    PackageQueue(int bufferLen, Clock& clock) : bufferLen_(bufferLen), clock_(clock) {}
    ~PackageQueue();
    PackageQueue(const PackageQueue&) = delete;
    PackageQueue& operator=(const PackageQueue&) = delete;

    // pixels: width x height pixels of 3 bytes, rows packed. 1 when queued; 0 when the queue
    // is full or the crop is too small (10 to 20 pixels also reports an assertion failure).
    int Add(const unsigned char* pixels, int width, int height);

    // The oldest package (it stays queued), or null.
    LPRPackage* Front();
    // Removes the oldest package and releases it with its image.
    void PopFront();
    size_t Size();

private:
    const int bufferLen_;
    Clock& clock_;
    std::mutex queueMutex_;
    std::deque<LPRPackage*> queue_;
};
