/*
 * Runs a trigger from motion: each frame is measured against the record's area, and the
 * measurement calls back into Decide or NoArea, which set the output that GetTriggerState reads
 * without a lock. Settings arrive and leave as tagged text and do not touch the running counter or
 * signal; Start clears those. The settings dialog works on the same record, so access to it
 * follows the record's locks.
 */
#include "MyTrigger.h"

#include <opencv2/core.hpp>

#include "DialogHooks.h"
#include "FrameworkSettings.h"
#include "TaggedText.h"

namespace driftsense {

MyTrigger::MyTrigger(Clock& clock) : clock_(clock) {}

int MyTrigger::Start(wxString, int)
{
    std::lock_guard<std::mutex> image(record_.imageLock);
    trigger::DropImages(record_);
    record_.motionState = 0;
    record_.counter = 0;
    record_.signal = 0;
    // Zero counts as a real tick. With negated level logic the first crop without motion has the
    // signal on with no edge to stamp it, so at tick 50000 the elapsed time is 50000 ms and a
    // delay of 15 (1500 ms) is already over.
    record_.signalStart = 0;
    record_.triggerOutput = 0;
    return 0;
}

int MyTrigger::Stop(wxString, int) { return 0; }

wxString MyTrigger::GetSettings(int)
{
    std::lock_guard<std::mutex> image(record_.imageLock);
    std::lock_guard<std::mutex> area(record_.areaLock);
    const OutputSettings& o = record_.output;
    wxString t;
    OpenTag(t, trigger::kSettingsRoot);
    AddIntTag(t, "LOGICMODE", o.logic);
    AddIntTag(t, "OPMODE", o.mode);
    AddIntTag(t, "DELAY", o.delay);
    AddIntTag(t, "DURATION", o.duration);
    trigger::WriteFrameworkKeys(record_, t);
    CloseTag(t, trigger::kSettingsRoot);
    return t;
}

int MyTrigger::SetSettings(wxString text)
{
    // The reset command wins over other keys in the same text and answers 1, where ordinary
    // settings answer 0.
    if (trigger::IsResetCommand(text)) {
        std::lock_guard<std::mutex> image(record_.imageLock);
        trigger::ResetFramework(record_);
        record_.persistence = 4;
        record_.output.duration = 4;
        record_.output.logic = 0;
        record_.output.delay = 0;
        record_.output.mode = 0;
        return 1;
    }
    // Parsed before the locks are taken, so they are held only for the store. A missing key reads
    // 0, so a partial text replaces the earlier values and does not merge with them.
    OutputSettings o;
    o.mode = GetTagInt(text, "OPMODE");
    o.logic = GetTagInt(text, "LOGICMODE");
    o.delay = GetTagInt(text, "DELAY");
    o.duration = GetTagInt(text, "DURATION");
    const trigger::FrameworkKeys keys = trigger::ReadFrameworkKeys(text);

    std::lock_guard<std::mutex> image(record_.imageLock);
    std::lock_guard<std::mutex> area(record_.areaLock);
    record_.output = o;
    trigger::ApplyFrameworkKeys(keys, record_);
    return 0;
}

wxString MyTrigger::GetType() { return "DriftSense"; }
wxString MyTrigger::GetName() { return "Trigger motion detection"; }
wxString MyTrigger::GetDescription() { return "The trigger is connected to motion detection"; }

int MyTrigger::SetPinStates(wxString) { return 0; }

int MyTrigger::ProcessFrame(unsigned char* pixels, int width, int height, int)
{
    if (!pixels || width <= 0 || height <= 0) return 0;
    if (width < 5 && height < 5) return 0;
    // Wraps the caller's buffer without a copy: one byte per pixel and no padding between rows, so
    // width * height bytes must stay valid during the call.
    const cv::Mat grey(height, width, CV_8UC1, pixels);
    trigger::MeasureMotion(grey, record_, *this);
    return 0;
}

int MyTrigger::MeasureHoldingImageLock(const cv::Mat& crop)
{
    // std::mutex is not recursive, so the measurement must be told not to lock again.
    return trigger::MeasureMotion(crop, record_, *this, trigger::ImageLock::Held);
}

// Without an area nothing can open the lane: the output does not stay frozen at its
// last value (a lane reading for good, a pulse that never ends).
void MyTrigger::NoArea()
{
    record_.signal = 0;
    record_.triggerOutput = 0;
}

void MyTrigger::Decide(float motionValue)
{
    // Works on copies, so a lock-free reader of triggerOutput sees only the finished result of the
    // step.
    OutputSettings s = record_.output;
    // The copy inside output is not kept up to date; the shared persistence is the one that
    // settings and grid change.
    s.persistence = record_.persistence;
    OutputState st;
    st.counter = record_.counter;
    st.motionState = record_.motionState.load();
    st.signal = record_.signal;
    st.signalStart = record_.signalStart;
    st.output = record_.triggerOutput.load();
    // Strictly greater: with a threshold of 17, a motion value of exactly 17 is not motion.
    AdvanceOutput(s, motionValue > record_.threshold.load(), clock_.Tick(), st);
    record_.counter = st.counter;
    record_.motionState = st.motionState;
    record_.signal = st.signal;
    record_.signalStart = st.signalStart;
    record_.triggerOutput = st.output;
}

int MyTrigger::GetTriggerState() { return record_.triggerOutput.load(); }

int MyTrigger::HasOwnSettingsDialog() { return 1; }

int MyTrigger::ShowSettings(wxWindow* parent, wxString projectText)
{
    DialogHooks hooks(*this);
    trigger::SettingsDlg dialog(parent, projectText, record_, hooks, clock_);
    trigger::SetDialog(record_, &dialog);
    const int result = dialog.ShowModal();
    // Cleared before the dialog is destroyed at the end of this scope, or the record would keep a
    // dangling pointer.
    trigger::SetDialog(record_, nullptr);
    return result == 1 ? 1 : 0;
}

}  // namespace driftsense
