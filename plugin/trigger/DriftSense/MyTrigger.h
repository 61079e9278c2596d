#pragma once
// The motion trigger: a lane reads plates from motion in a detection area drawn on its
// picture, as a timed pulse at each start (or end) of motion, or for as long as it lasts.
#include <atomic>

#include "MotionMeasure.h"
#include "MotionOutput.h"
#include "TriggerPlugin.h"
#include "TriggerRecord.h"
#include "platform/Tick.h"

namespace driftsense {

// The trigger state record: the shared part (its persistence counted in crops) plus the
// output logic's settings and state, all under the image lock.
struct Record : trigger::TriggerRecord {
    OutputSettings output;   // persistence lives in the shared part
    int counter = 0;
    int signal = 0;
    std::uint32_t signalStart = 0;
    std::atomic<int> triggerOutput{0};   // read by the lane without a lock
};

class MyTrigger : public TriggerPlugin, private trigger::MotionDecision {
public:
    explicit MyTrigger(Clock& clock);

    int Start(wxString name, int id) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override;
    wxString GetName() override;
    wxString GetDescription() override;
    int SetPinStates(wxString pinStates) override;
    int ProcessFrame(unsigned char* pixels, int width, int height, int channels) override;
    int GetTriggerState() override;
    int HasOwnSettingsDialog() override;
    int ShowSettings(wxWindow* parent, wxString projectText) override;

    // The record that the settings dialog, its grab thread and the view work on.
    Record& record() { return record_; }

    // Runs the detection and output on one crop sampled by the settings dialog, whose grab
    // thread already holds the image lock.
    int MeasureHoldingImageLock(const cv::Mat& crop);

private:
    void NoArea() override;
    void Decide(float motionValue) override;

    Clock& clock_;
    Record record_;
};

}  // namespace driftsense
