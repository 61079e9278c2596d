#pragma once
// The MJPEG camera's reader: keeps an HTTP connection to the camera, cuts the multipart
// stream into JPEG parts, decodes them and publishes the newest picture with its time.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <opencv2/core.hpp>
#include <wx/datetime.h>

#include "JpegCheck.h"
#include "MultipartSplitter.h"
#include "PaceRule.h"
#include "platform/Tick.h"

class StreamThread {
public:
    static constexpr unsigned kReceiveTimeoutMs = 3000;
    static constexpr int kMaxFailedReads = 10;
    static constexpr int kRetryWaitSteps = 50;   // 5 s in steps of 100 ms

    struct Settings {
        std::string connection;
        std::string user;
        std::string password;
        int maxFps = 25;
        JpegLimits limits = DefaultJpegLimits();   // parts beyond them are dropped undecoded
    };

    StreamThread(const Settings& settings, Clock& clock);
    ~StreamThread();   // stops and joins

    void Run();    // starts the thread
    void Stop();   // asks it to end and waits for it

    // Published state, read by GetFrame under frameLock.
    std::mutex frameLock;
    cv::Mat picture;        // RGB, 8 bits per channel
    wxDateTime frameTime;   // invalid until the first picture
    bool newFrame = false;

    // Connections made so far (for the host's diagnostics and tests).
    int connections() const { return connections_.load(); }
    // Parts decoded and published so far, each counted once its pace pause is over (from
    // then on only new data restarts the stall count).
    int partsTaken() const { return partsTaken_.load(); }
    // Receive time-outs in a row on the current connection, as the read loop last counted them.
    int failedReads() const { return failedReads_.load(); }
    bool stopping() const { return stop_.load(); }

private:
    void Entry();
    void ReadStream(const std::string& url);
    bool StopRequested() const { return stop_.load(); }
    // Sleeps in steps of at most 100 ms; false when asked to end meanwhile.
    bool Pause(unsigned ms);

    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, long long, long long, long long, long long);
    bool Consume(const unsigned char* data, std::size_t size);
    bool Decode(const unsigned char* body, std::size_t size);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    Settings settings_;
    Clock& clock_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> partsTaken_{0};
    std::thread thread_;

    MultipartSplitter splitter_;
    PaceRule pace_;
    std::uint32_t lastData_ = 0;
    std::atomic<int> failedReads_{0};
    bool answered_ = false;        // the camera's final response has begun
    bool refusalReported_ = false; // a dropped part is reported once per reader
    CURL* easy_ = nullptr;
};
