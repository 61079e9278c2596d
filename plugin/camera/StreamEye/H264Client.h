#pragma once
// StreamEye's reader: opens the RTSP stream through FFmpeg, decodes the first video stream
// and publishes each picture as RGB24; reconnects every 10 s when the stream fails.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Tick.h"

struct AVFormatContext;

class H264Client {
public:
    static constexpr std::uint32_t kStallLimitMs = 5000;
    static constexpr int kRetrySteps = 100;   // 10 s in steps of 100 ms
    static constexpr int kMaxFailedDecodes = 10;

    // fullAddress carries the credentials; shownAddress is what console lines show.
    H264Client(std::string fullAddress, std::string shownAddress, Clock& clock);
    ~H264Client();

    void Run();
    void Stop();   // asks the thread to end and waits for it
    bool stopping() const { return stop_.load(); }
    int connections() const { return connections_.load(); }

    // Published picture: rows of exactly 3 x width bytes.
    std::mutex lock;
    std::vector<unsigned char> picture;
    int width = 0;
    int height = 0;
    bool newFrame = false;

    // Redirects answered to another host or port that were refused (credentials stay with
    // the camera they were written for).
    int refusedRedirects() const { return refusedRedirects_.load(); }
    // Decoded pictures dropped for being above CameraMaxPixels.
    int droppedPictures() const { return droppedPictures_.load(); }

private:
    void Entry();
    // One connection; true when its end is announced with the restart line.
    bool Connect();
    bool Wait10s();
    void Touch() { progress_ = clock_.Tick(); }
    static int Interrupt(void* self);

    std::string full_;
    std::string shown_;
    Clock& clock_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<std::uint32_t> progress_{0};
    std::atomic<int> refusedRedirects_{0};
    std::atomic<int> droppedPictures_{0};
    std::thread thread_;
    std::string authority_;                 // host:port of fullAddress
    AVFormatContext* opening_ = nullptr;    // the context being opened; reader thread only
    bool redirectRefused_ = false;          // reader thread only
    std::int64_t maxPixels_;                // larger decoded pictures are dropped
};

// "host:port" of an rtsp address (port 554 when none is written), host in lower case;
// empty when it cannot be split.
std::string RtspAuthority(const std::string& address);
