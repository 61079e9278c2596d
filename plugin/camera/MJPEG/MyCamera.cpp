/*
 * Runs the camera for the plug-in host. Start copies the settings into a new StreamThread, whose
 * own thread publishes decoded pictures; GetFrame takes the newest one under frameLock and copies
 * it, stamped, into buffer_. Stop joins that thread and destroys the reader. A settings change
 * therefore reaches the stream only at the next Start.
 */
#include "MyCamera.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

#include "AdvancedSettingsBox.h"
#include "FrameStamp.h"
#include "UrlUserInfo.h"

MyCamera::MyCamera(Clock& clock) : clock_(clock)
{
    settings_.address = kDefaultAddress;
    settings_.user = kDefaultUser;
    settings_.password = kDefaultPassword;
    settings_.maxFps = 25;
}

MyCamera::~MyCamera() { Stop(); }

int MyCamera::Start(wxWindow*)
{
    static std::once_flag curlInit;
    // Once per process, however many cameras start, and before the reader thread makes its first
    // curl handle.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (reader_) Stop();   // the host stops before it starts again; a second Start must not leak a reader
    frameNumber_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
    bufferWidth_ = bufferHeight_ = -1;

    StreamThread::Settings s;
    s.connection = settings_.address.utf8_string();
    s.user = settings_.user.utf8_string();
    s.password = settings_.password.utf8_string();
    s.maxFps = settings_.maxFps;
    std::printf("MJPG INIT %s %s\n", StripUserInfo(s.connection).c_str(), s.user.c_str());
    std::fflush(stdout);
    reader_ = std::make_unique<StreamThread>(s, clock_);
    reader_->Run();
    return 0;
}

unsigned char* MyCamera::GetFrame(int* width, int* height, int* bytesPerPixel, int* frameNumber)
{
    auto noFrame = [&]() -> unsigned char* {
        *width = 0;
        *height = 0;
        *bytesPerPixel = -1;
        *frameNumber = 0;
        return nullptr;
    };
    if (!reader_) return noFrame();
    std::lock_guard<std::mutex> lock(reader_->frameLock);
    if (!reader_->newFrame) return noFrame();
    // Cleared before the format check, so each picture is offered once, even one that is then
    // refused.
    reader_->newFrame = false;
    const cv::Mat& pic = reader_->picture;
    if (pic.empty() || pic.type() != CV_8UC3 || !pic.isContinuous()) return noFrame();

    const int w = pic.cols;
    const int h = pic.rows;
    if (w != bufferWidth_ || h != bufferHeight_ || buffer_.empty()) {
        // 640 x 480 needs 921602 bytes; a tiny picture still gets room for the whole stamp.
        std::size_t size = static_cast<std::size_t>(w) * h * 3 + 2;
        if (size < kFrameStampSize) size = kFrameStampSize;
        // The swap frees the old memory, so pointers returned for the former size end here.
        std::vector<unsigned char>(size).swap(buffer_);
        bufferWidth_ = w;
        bufferHeight_ = h;
    }
    // Pixels go first, or they would overwrite the stamp.
    std::memcpy(buffer_.data(), pic.data, static_cast<std::size_t>(w) * h * 3);
    // A frame without a known time (none yet) is stamped with the time it is handed over.
    WriteFrameStamp(buffer_.data(), reader_->frameTime.IsValid() ? reader_->frameTime : wxDateTime::UNow());

    *width = w;
    *height = h;
    *bytesPerPixel = 3;
    *frameNumber = frameNumber_;
    // Reported numbers run from 0 to 1000000, then restart at 0.
    if (++frameNumber_ > kMaxFrameNumber) frameNumber_ = 0;
    return buffer_.data();
}

wxString MyCamera::GetSettings(int)
{
    return CameraSettingsText("Connection String (i.e. http://mycamera/cgi-bin/mjpeg", "Username", settings_);
}

int MyCamera::SetSettings(wxString settings)
{
    ApplyCameraSettingsAnswer(settings, settings_);
    return 0;
}

int MyCamera::ShowAdvancedSettings(wxString)
{
    ShowAdvancedSettingsUnavailable();
    return 0;
}

int MyCamera::Stop()
{
    if (reader_) {
        reader_->Stop();
        reader_.reset();
    }
    return 0;
}
