#pragma once
// The RTSP camera plug-in object: settings, start and stop of its FFmpeg reader, and
// frame-rate gated delivery of the newest picture.
#include <memory>
#include <vector>

#include "CameraPlugin.h"
#include "CameraSettingsText.h"
#include "H264Client.h"
#include "platform/Tick.h"

class MyCamera : public CameraPlugin {
public:
    static constexpr const char* kDefaultAddress = "rtsp://127.0.0.1/mpeg4";
    static constexpr const char* kDefaultUser = "username";
    // The password cameras of this type ship with; only the setting's default.
    static constexpr const char* kDefaultPassword = "zqj";

    explicit MyCamera(Clock& clock = Clock::System());
    ~MyCamera() override;

    int Start(wxWindow* viewer) override;
    int BeginGrab() override { return 0; }
    int EndGrab() override { return 0; }
    unsigned char* GetFrame(int* width, int* height, int* bytesPerPixel, int* frameNumber) override;
    int Release() override { return 0; }
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    int ShowAdvancedSettings(wxString text) override;
    wxString GetType() override { return "StreamEye"; }
    wxString GetName() override { return "RTSP VideoSource"; }
    wxString GetDescription() override { return "Capture frames from an RTSP compatible video source"; }
    int Stop() override;
    int Reserved1(int, int) override { return 0; }
    int Reserved2() override { return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    H264Client* reader() { return reader_.get(); }

private:
    Clock& clock_;
    CameraSettings settings_;
    std::unique_ptr<H264Client> reader_;
    int frameNumber_ = 0;
    std::uint32_t lastDelivery_ = 0;
    std::vector<unsigned char> buffer_;
};
