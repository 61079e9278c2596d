#pragma once
// The traffic-light trigger: a lane reads plates only in an accepted red phase, read from
// two board pins, once the trigger delay has passed and, when a detection area is drawn,
// only while something moves in it.
#include <cstdint>
#include <mutex>

#include "MotionMeasure.h"
#include "PhaseLogic.h"
#include "TriggerPlugin.h"
#include "TriggerRecord.h"
#include "platform/Tick.h"

namespace phasegate {

// The trigger state record: the shared part plus the phases. Lock order: image, area, phase.
struct Record : trigger::TriggerRecord {
    std::uint32_t lastMotionTick = 0;   // image lock
    std::mutex phaseLock;
    Phase phase;                        // phase lock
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

    // Measures one crop sampled by the settings dialog, whose grab thread already holds the
    // image lock: 8-bit, one channel or three (red, green, blue).
    int MeasureHoldingImageLock(const cv::Mat& crop);

private:
    // Motion from the measured value, with the persistence in milliseconds.
    void Decide(float motionValue) override;

    Clock& clock_;
    Record record_;
};

}  // namespace phasegate
