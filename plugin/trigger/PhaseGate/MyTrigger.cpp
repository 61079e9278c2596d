/*
 * Joins the plug-in calls to one shared Record. Settings text fills the phase settings and the
 * framework part, pin updates drive the red and yellow steps, and frames go through the motion
 * measurement, which reports back through Decide. GetTriggerState then combines the accepted red
 * phase, the delay and the motion state into the lane's answer. The calls may come from different
 * threads, so whatever needs several locks takes them in the order image, area, phase. Start puts
 * phases and motion back to idle but keeps the settings.
 */
#include "MyTrigger.h"

#include <opencv2/core.hpp>

#include "DialogHooks.h"
#include "FrameworkSettings.h"
#include "PinStateScan.h"
#include "TaggedText.h"

namespace phasegate {

namespace {
// A time limit read as 0 or less means no limit.
int Limit(int v) { return v <= 0 ? -1 : v; }
}

// The clock is kept by reference and must outlive the trigger.
MyTrigger::MyTrigger(Clock& clock) : clock_(clock) {}

int MyTrigger::Start(wxString, int)
{
    std::lock_guard<std::mutex> image(record_.imageLock);
    trigger::DropImages(record_);
    record_.motionState = 0;
    std::lock_guard<std::mutex> phase(record_.phaseLock);
    // Both onsets become the current tick, so a first red onset without an earlier yellow measures
    // its yellow time from here.
    RestartPhases(record_.phase, clock_.Tick());
    return 0;
}

int MyTrigger::Stop(wxString, int) { return 0; }

wxString MyTrigger::GetSettings(int)
{
    // All three locks stay held until the text is complete, so it cannot mix values from before
    // and after a concurrent change.
    std::lock_guard<std::mutex> image(record_.imageLock);
    std::lock_guard<std::mutex> area(record_.areaLock);
    std::lock_guard<std::mutex> phase(record_.phaseLock);
    const Phase& p = record_.phase;
    wxString t;
    OpenTag(t, trigger::kSettingsRoot);
    AddTag(t, "REDBOARD", p.redBoard);
    AddIntTag(t, "REDPIN", p.redPin);
    AddTag(t, "YELLOWBOARD", p.yellowBoard);
    AddIntTag(t, "YELLOWPIN", p.yellowPin);
    AddIntTag(t, "LOGIC", p.logic);
    AddIntTag(t, "MAXRED", p.maxRed);
    AddIntTag(t, "MAXYELLOW", p.maxYellow);
    AddIntTag(t, "MINYELLOW", p.minYellow);
    AddIntTag(t, "DELAYRED", p.delay);
    trigger::WriteFrameworkKeys(record_, t);
    CloseTag(t, trigger::kSettingsRoot);
    return t;
}

int MyTrigger::SetSettings(wxString text)
{
    // The reset command is answered with 1, an ordinary settings text with 0.
    if (trigger::IsResetCommand(text)) {
        std::lock_guard<std::mutex> image(record_.imageLock);
        trigger::ResetFramework(record_);
        record_.persistence = 250;
        std::lock_guard<std::mutex> phase(record_.phaseLock);
        Phase& p = record_.phase;
        p.redBoard = p.yellowBoard = "no board";
        p.redPin = p.yellowPin = -1;
        p.logic = 0;
        p.maxRed = 3600;
        p.maxYellow = 160;
        p.delay = 0;
        return 1;
    }
    // Read everything first; then apply under the locks so that a lane never sees half a text.
    const wxString redBoard = GetTagValue(text, "REDBOARD");
    const int redPin = GetTagInt(text, "REDPIN");
    const wxString yellowBoard = GetTagValue(text, "YELLOWBOARD");
    const int yellowPin = GetTagInt(text, "YELLOWPIN");
    const int logic = GetTagInt(text, "LOGIC");
    // The mapping matters for the direct logic: RedStep takes a stored 0 as a limit of zero
    // seconds, which ends the phase after 1 ms, while -1 never ends it.
    const int maxRed = Limit(GetTagInt(text, "MAXRED"));
    const int maxYellow = Limit(GetTagInt(text, "MAXYELLOW"));
    const int minYellow = Limit(GetTagInt(text, "MINYELLOW"));
    const int delay = GetTagInt(text, "DELAYRED");
    const trigger::FrameworkKeys keys = trigger::ReadFrameworkKeys(text);

    std::lock_guard<std::mutex> image(record_.imageLock);
    std::lock_guard<std::mutex> area(record_.areaLock);
    trigger::ApplyFrameworkKeys(keys, record_);
    std::lock_guard<std::mutex> phase(record_.phaseLock);
    // Only the settings fields are written. Last pin values, onsets and acceptance stay, so a red
    // phase already running goes on under the new limits and delay.
    Phase& p = record_.phase;
    p.redBoard = redBoard;
    p.redPin = redPin;
    p.yellowBoard = yellowBoard;
    p.yellowPin = yellowPin;
    p.logic = logic;
    p.maxRed = maxRed;
    p.maxYellow = maxYellow;
    p.minYellow = minYellow;
    p.delay = delay;
    return 0;
}

wxString MyTrigger::GetType() { return "PhaseGate"; }
wxString MyTrigger::GetName() { return "Trigger from board pin for Traffic light"; }
wxString MyTrigger::GetDescription() { return "The trigger signal is connected to a pin of a board"; }

int MyTrigger::SetPinStates(wxString pinStates)
{
    // The names are wxStrings the settings write on another thread: copy them under the lock.
    PinWatch watch;
    {
        std::lock_guard<std::mutex> phase(record_.phaseLock);
        watch.redBoard = record_.phase.redBoard;
        watch.redPin = record_.phase.redPin;
        watch.yellowBoard = record_.phase.yellowBoard;
        watch.yellowPin = record_.phase.yellowPin;
    }
    // The scan runs without the lock and each callback takes it for one step. Holding it across
    // the scan would deadlock, because std::mutex is not recursive.
    ScanPinStates(
        pinStates, watch,
        [this](int v) {
            std::lock_guard<std::mutex> phase(record_.phaseLock);
            RedStep(record_.phase, v, clock_.Tick());
        },
        [this](int v) {
            std::lock_guard<std::mutex> phase(record_.phaseLock);
            YellowStep(record_.phase, v, clock_.Tick());
        });
    return 0;
}

int MyTrigger::ProcessFrame(unsigned char* pixels, int width, int height, int)
{
    // Leaves before a matrix is laid over the buffer; a null frame therefore changes no motion
    // state.
    if (!pixels || width <= 0 || height <= 0) return 0;
    if (width < 5 && height < 5) return 0;
    // Only read by the measurement, so the lane's buffer is used as it is.
    const cv::Mat grey(height, width, CV_8UC1, pixels);
    trigger::MeasureMotion(grey, record_, *this);
    return 0;
}

int MyTrigger::MeasureHoldingImageLock(const cv::Mat& crop)
{
    // Held tells the measurement that the caller owns the image lock; locking the same std::mutex
    // again on this thread would deadlock.
    return trigger::MeasureMotion(crop, record_, *this, trigger::ImageLock::Held);
}

void MyTrigger::Decide(float motionValue)
{
    // Needs the image lock, which guards lastMotionTick. Each value above the threshold renews
    // that tick, and motion ends once the quiet time exceeds the persistence: with 250 ms and the
    // last motion at tick 1000, it still holds at 1250 and ends at 1251. The unsigned difference
    // stays right when the tick counter wraps.
    const std::uint32_t now = clock_.Tick();
    if (motionValue > record_.threshold.load()) {
        record_.motionState = 1;
        record_.lastMotionTick = now;
    } else if (record_.motionState.load() == 1 &&
               static_cast<std::int64_t>(now - record_.lastMotionTick) > record_.persistence) {
        record_.motionState = 0;
    }
}

int MyTrigger::GetTriggerState()
{
    std::lock_guard<std::mutex> phase(record_.phaseLock);
    return PhaseTriggerState(record_.phase, clock_.Tick(), record_.liveAreaDefined.load(),
                             record_.motionState.load());
}

int MyTrigger::HasOwnSettingsDialog() { return 1; }

int MyTrigger::ShowSettings(wxWindow* parent, wxString projectText)
{
    DialogHooks hooks(*this);
    trigger::SettingsDlg dialog(parent, projectText, record_, hooks, clock_);
    trigger::SetDialog(record_, &dialog);
    const int result = dialog.ShowModal();
    // The dialog is a local object, so its pointer must leave the record before this function
    // returns.
    trigger::SetDialog(record_, nullptr);
    return result == 1 ? 1 : 0;
}

}  // namespace phasegate
