#pragma once
// A small picture server: listens on a TCP port, serves one client at a time and sends it the
// pictures queued with AddImage, each as one JPEG message (see JpegMessage.h). Nothing in the
// designer starts it.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <opencv2/core.hpp>

#include "DorvApi.h"

// The pictures waiting for the client, oldest first, at most three.
class DORV_API PictureQueue {
public:
    struct Entry {
        cv::Mat image;
        std::tm queued;
    };
    // 1 queued (a copy, stamped with the local time now), -3 no client connected, -1 no pixels,
    // no size or a channel count other than 1, 3 or 4, -2 three pictures already wait.
    int Add(bool connected, const unsigned char* pixels, int width, int height, int channels);
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    const Entry& Oldest() const { return entries_.front(); }
    void DropOldest() { entries_.pop_front(); }
    void Clear() { entries_.clear(); }

private:
    std::deque<Entry> entries_;
};

class DORV_API StreamThread {
public:
    // Set before Run: the port (0 picks a free one), the size mode (0: 352 wide, 1: 704 wide,
    // else the picture's own size) and the address to listen on.
    uint16_t port = 0;
    int sizeMode = 0;
    std::string address = "0.0.0.0";
    // A send that cannot go on for this long drops the client.
    int sendLimitMs = 5000;

    StreamThread() = default;
    ~StreamThread();
    StreamThread(const StreamThread&) = delete;
    StreamThread& operator=(const StreamThread&) = delete;

    void Run();
    // Asks the thread to end and waits for it.
    void Delete();

    // Queues a copy of the pixels (RGB order) with the current time; results as PictureQueue::Add.
    int AddImage(const unsigned char* pixels, int width, int height, int channels);
    // Opens the listening socket; false (and a warning) when it cannot.
    bool InitSocket();
    // The port it listens on once the socket is open.
    int BoundPort() const { return boundPort_.load(); }
    bool Connected() const { return connected_.load(); }

private:
    using Entry = PictureQueue::Entry;
    void Main();
    bool SendAll(const uint8_t* data, size_t size);
    int SendJpegSnapshot(const Entry& entry);
    void CloseClient();

    std::mutex queueMutex_;
    PictureQueue queue_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> boundPort_{0};
    int listenFd_ = -1;
    int clientFd_ = -1;
};
