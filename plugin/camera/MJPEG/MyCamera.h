#pragma once
// The MJPEG camera plug-in object: settings, start and stop of its reader, frame delivery
// with the frame stamp written over the first pixels.
#include <memory>
#include <vector>

#include "CameraPlugin.h"
#include "CameraSettingsText.h"
#include "StreamThread.h"
#include "platform/Tick.h"

class MyCamera : public CameraPlugin {
public:
    static constexpr const char* kDefaultAddress = "127.0.0.1";
    static constexpr const char* kDefaultUser = "username";
    // The password cameras of this type ship with; only the setting's default.
    static constexpr const char* kDefaultPassword = "zqj";
    static constexpr int kMaxFrameNumber = 1000000;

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
    wxString GetType() override { return "MJPEG"; }
    wxString GetName() override { return "MJPEG Camera"; }
    wxString GetDescription() override { return "Capture frames from a camera via mjpeg"; }
    int Stop() override;
    int Reserved1(int, int) override { return 0; }
    int Reserved2() override { return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    StreamThread* reader() { return reader_.get(); }

private:
    Clock& clock_;
    CameraSettings settings_;
    std::unique_ptr<StreamThread> reader_;
    int frameNumber_ = 0;
    std::vector<unsigned char> buffer_;
    int bufferWidth_ = -1;
    int bufferHeight_ = -1;
};
