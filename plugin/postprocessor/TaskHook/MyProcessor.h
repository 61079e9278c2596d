#pragma once
// TaskHook: for every transit of its integrator, checks the plate against the local plate
// list and runs the configured program with the transit's data, on the lane's thread.
#include <string>

#include "PostProcessorPlugin.h"
#include "TaskHookSettings.h"
#include "platform/Tick.h"

namespace taskhook {

class MyProcessor : public PostProcessorPlugin {
public:
    // Every lane waits on the program: it is killed (with its process group) after this.
    static constexpr int kRunLimitMs = 10000;

    // programFolder: where "Dazivezi.vu" lies and relative commands resolve.
    explicit MyProcessor(std::string programFolder, Clock& clock = Clock::System());

    int Start(PluginStartArgs args) override;
    int Stop(wxString, int) override { return 0; }
    wxString GetSettings(int) override { return DescribeSettings(settings_); }
    int SetSettings(wxString settings) override { return ApplySettings(settings, settings_); }
    wxString GetType() override { return "TaskHook"; }
    wxString GetName() override { return "TaskHook"; }
    wxString GetDescription() override { return "Execute an external command"; }
    int SetPinStates(wxString) override { return 0; }
    wxString GetPinCommands() override { return wxString(); }
    int UsesBoardPins() override { return 0; }
    int ProcessTransit(TransitArgs args) override;
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    const TaskHookSettings& Settings() const { return settings_; }
    // The program's path: an absolute command as it stands, a relative one under the
    // program folder.
    std::string CommandPath() const;

private:
    std::string programFolder_;
    Clock& clock_;
    TaskHookSettings settings_;
};

} // namespace taskhook
