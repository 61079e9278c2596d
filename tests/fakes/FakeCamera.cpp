// Recording fake camera: synthetic or scripted RGB frames with frame numbers.
#include "CameraPlugin.h"
#include "TaggedText.h"
#include "FakeControl.h"
#include "FakeSettingsDialog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
// Frames pass through one buffer: GetFrame decides whether the number advances, Fill writes frame_
// for the new number, and the caller gets a pointer into it. The cfg fields hold the settings,
// while w_, h_ and bpp_ describe the frame last filled, so new settings show only from the next
// synthetic frame on.
class MyCamera : public CameraPlugin {
public:
    MyCamera() : id_(FakeJournal::NextInstance("camera")) { FakeJournal::ObjectCreated(); }
    ~MyCamera() override { FakeJournal::ObjectDestroyed(); }

    int Start(wxWindow*) override { rec("Start"); running_ = true; return 0; }
    int BeginGrab() override { rec("BeginGrab"); return 0; }
    int EndGrab() override { rec("EndGrab"); return 0; }
    unsigned char* GetFrame(int* width, int* height, int* bpp, int* frameNumber) override
    {
        rec("GetFrame");
        // The whole call works from one copy of the script. A change the test makes during the
        // sleep below counts from the next call on.
        const FakeScript::State s = FakeScript::Snapshot();
        if (s.camFrameDelayMs > 0) {
            // A slow camera: the end of the call is journalled too, so a test can tell that
            // no call is still running.
            std::this_thread::sleep_for(std::chrono::milliseconds(s.camFrameDelayMs));
            // Recorded before the scripted throw, so a delayed call that throws still leaves its
            // end in the journal.
            rec("GetFrameEnd");
        }
        if (!s.camThrows.empty()) throw std::runtime_error(s.camThrows);
        // The limit stops new numbers only after the repeats of the current one are used up. With
        // a limit of 2 and no repeats, the third call finds number_ at 2 and hands out frame 2
        // again.
        const bool held = s.camFrameLimit >= 0 && number_ >= s.camFrameLimit && repeatLeft_ == 0;
        // With a limit of 0 the camera is held before any frame exists, so there is no buffer to
        // repeat and the caller gets null. No number is used up on this path.
        if (!running_ || s.camNull || (held && number_ == 0)) {
            *width = *height = *bpp = 0;
            *frameNumber = number_;
            return nullptr;
        }
        if (repeatLeft_ > 0) {
            // A repeat hands out the buffer as it stands, without calling Fill, so a new image set
            // meanwhile waits for the next number.
            --repeatLeft_;
        } else if (!held) {
            ++number_;
            // The repeat count is taken when a number begins: with camRepeat 2 the calls give 1,
            // 1, 1, 2, 2, 2.
            repeatLeft_ = s.camRepeat;
            Fill(s);
        }
        *width = w_;
        *height = h_;
        *bpp = bpp_;
        *frameNumber = number_;
        // The pointer stays owned by the camera and holds good until the next Fill or Stop, so a
        // caller that needs the pixels longer must copy them.
        return frame_.data();
    }
    int Release() override { rec("Release"); return 0; }
    wxString GetSettings(int) override
    {
        rec("GetSettings");
        wxString t;
        if (Scripted("camera", t)) return t;
        OpenTag(t, "CAMERAPLUGIN");
        AddIntTag(t, "WIDTH", cfgW_);
        AddIntTag(t, "HEIGHT", cfgH_);
        AddIntTag(t, "BPP", cfgBpp_);
        CloseTag(t, "CAMERAPLUGIN");
        return t;
    }
    int SetSettings(wxString settings) override
    {
        rec("SetSettings", settings);
        if (settings.Contains("<RESET><\\RESET>")) { cfgW_ = 320; cfgH_ = 240; cfgBpp_ = 3; return 0; }
        // A value of 0 leaves the setting as it is, here and in the two lines below.
        if (int v = GetTagInt(settings, "WIDTH")) cfgW_ = v;
        if (int v = GetTagInt(settings, "HEIGHT")) cfgH_ = v;
        if (int v = GetTagInt(settings, "BPP")) cfgBpp_ = v;
        return 0;
    }
    int ShowAdvancedSettings(wxString) override { return 0; }
    wxString GetType() override { return "FakeCamera"; }
    wxString GetName() override { return "Fake Camera"; }
    wxString GetDescription() override { return "Recording fake camera"; }
    // Dropping the buffer ends the life of the pointer GetFrame gave out. number_ is kept, so
    // numbering goes on after another Start.
    int Stop() override { rec("Stop"); running_ = false; frame_.clear(); frame_.shrink_to_fit(); return 0; }
    int Reserved1(int, int) override { return 0; }
    int Reserved2() override { return 0; }
    int HasOwnSettingsDialog() override
    {
        int r = 0;
        return FakeScript::OwnDialog("camera", r) ? 1 : 0;
    }
    int ShowSettings(wxWindow* parent, wxString project) override
    {
        return RunFakeSettingsDialog("camera", id_, parent, project);
    }

private:
    // Scripted settings hooks (FakeScript::SetSettingsDescription / SetOwnDialog).
    static bool Scripted(const char* kind, wxString& text)
    {
        std::string d;
        if (!FakeScript::ScriptedDescription(kind, d)) return false;
        text = wxString::FromUTF8(d.c_str());
        return true;
    }
    void rec(const char* op, const wxString& args = wxString())
    {
        FakeJournal::Record("camera", id_, op, args.ToStdString());
    }
    void Fill(const FakeScript::State& s)
    {
        // The sequence comes first, then the single image, then the synthetic frame. An empty
        // sequence or a size that is not positive falls through to the next choice.
        if (s.camSequence && !s.camSequence->empty() && s.camWidth > 0 && s.camHeight > 0) {
            w_ = s.camWidth; h_ = s.camHeight; bpp_ = s.camBpp;
            // Frame numbers start at 1 and indexes at 0, and the last image is held: with 3
            // images, frame 1 takes index 0 and frame 5 takes min(4, 2) = 2.
            const size_t k = std::min(static_cast<size_t>(number_ > 0 ? number_ - 1 : 0), s.camSequence->size() - 1);
            frame_ = (*s.camSequence)[k];
            return;
        }
        if (s.camPixels && s.camWidth > 0 && s.camHeight > 0) {
            w_ = s.camWidth; h_ = s.camHeight; bpp_ = s.camBpp;
            frame_ = *s.camPixels;
            return;
        }
        w_ = cfgW_; h_ = cfgH_; bpp_ = cfgBpp_;
        // The cast comes first so that the whole product is computed as size_t; 320x240x3 gives
        // 230400 bytes.
        frame_.assign(static_cast<size_t>(w_) * h_ * bpp_, 40);
        // A bright square that moves with the frame number, so consecutive frames differ.
        const int side = h_ / 4 > 0 ? h_ / 4 : 1;
        // For 320x240 the side is 60 and x0 runs from 0 to 259, which keeps the right edge at
        // column 319 or less. Frame 1 starts at 7, and frame 38 wraps to 266 % 260 = 6.
        const int x0 = (number_ * 7) % (w_ > side ? w_ - side : 1);
        const int y0 = (h_ - side) / 2;
        for (int y = y0; y < y0 + side && y < h_; ++y)
            std::memset(&frame_[(static_cast<size_t>(y) * w_ + x0) * bpp_], 220, static_cast<size_t>(side) * bpp_);
    }

    int id_;
    bool running_ = false;
    int cfgW_ = 320, cfgH_ = 240, cfgBpp_ = 3;
    int w_ = 0, h_ = 0, bpp_ = 0;
    int number_ = 0;
    int repeatLeft_ = 0;
    std::vector<unsigned char> frame_;
};
}

DORV_PLUGIN_EXPORT CameraPlugin* CreateCameraPlugin() { return new MyCamera(); }
