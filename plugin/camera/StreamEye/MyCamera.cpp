#include "MyCamera.h"

#include <cstdio>
#include <cstring>

#include "AdvancedSettingsBox.h"
#include "FfmpegLog.h"
#include "StreamAddress.h"
#include "UrlUserInfo.h"

MyCamera::MyCamera(Clock& clock) : clock_(clock)
{
    settings_.address = kDefaultAddress;
    settings_.user = kDefaultUser;
    settings_.password = kDefaultPassword;
    settings_.maxFps = 25;
}

MyCamera::~MyCamera()
{
    if (reader_) reader_->Stop();
}

int MyCamera::Start(wxWindow*)
{
    InstallRedactingFfmpegLog();
    if (reader_) Stop();   // the host stops before it starts again; a second Start must not leak a reader
    frameNumber_ = 0;
    buffer_.clear();
    lastDelivery_ = clock_.Tick();
    const std::string address = settings_.address.utf8_string();
    const std::string full = FullStreamAddress(address, settings_.user.utf8_string(), settings_.password.utf8_string());
    reader_ = std::make_unique<H264Client>(full, StripUserInfo(address), clock_);
    reader_->Run();
    return 0;
}

unsigned char* MyCamera::GetFrame(int* width, int* height, int* bytesPerPixel, int* frameNumber)
{
    *width = 0;
    *height = 0;
    *bytesPerPixel = -1;
    if (!reader_) return nullptr;
    const std::uint32_t now = clock_.Tick();
    {
        std::lock_guard<std::mutex> l(reader_->lock);
        if (!reader_->newFrame || !FrameDue(settings_.maxFps, lastDelivery_, now)) return nullptr;
        reader_->newFrame = false;
        const int w = reader_->width;
        const int h = reader_->height;
        const size_t bytes = static_cast<size_t>(w) * 3 * h;
        if (w <= 0 || h <= 0 || reader_->picture.size() < bytes) return nullptr;
        buffer_.assign(bytes + 2, 0);
        std::memcpy(buffer_.data(), reader_->picture.data(), bytes);
        *width = w;
        *height = h;
        *bytesPerPixel = 3;
        *frameNumber = frameNumber_++;
    }
    lastDelivery_ = now;
    return buffer_.data();
}

wxString MyCamera::GetSettings(int) { return CameraSettingsText("URI:", "Username:", settings_); }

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
    std::printf("Close h264 client\n");
    if (reader_) {
        reader_->Stop();
        reader_.reset();
        std::printf("H264 closed\n");
    }
    std::printf("Release bufferimg\n");
    std::vector<unsigned char>().swap(buffer_);
    std::printf("End close camera\n");
    std::fflush(stdout);
    return 0;
}
