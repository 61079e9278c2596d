/*
 * Ties the host's plugin interface to a single background reader. The settings block lives here
 * and outlasts the readers, which copy it when they are made; transits and pin states are accepted
 * and ignored, as the work is done on the reader's thread.
 */
#pragma once
// SkyClock: keeps the system clock in step with a GPS receiver's RMC sentences.
#include <memory>

#include "DBThread.h"
#include "PostProcessorPlugin.h"
#include "SkyClockSettings.h"

namespace skyclock {

class MyProcessor : public PostProcessorPlugin {
public:
    explicit MyProcessor(Clock& clock = Clock::System());
    ~MyProcessor() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override { return "SkyClock"; }
    wxString GetName() override { return "SkyClock"; }
    wxString GetDescription() override { return "Syncronize time via GPS device and NMEA string"; }
    int SetPinStates(wxString) override { return 0; }
    wxString GetPinCommands() override { return wxString(); }
    int UsesBoardPins() override { return 1; }
    int ProcessTransit(TransitArgs) override { return 0; }
    int HasOwnSettingsDialog() override { return 1; }
    int ShowSettings(wxWindow* parent, wxString projectText) override;

    const SkyClockSettings& Settings() const { return settings_; }
    bool Running() const { return worker_ != nullptr; }

private:
    // Held by reference and handed on to the reader and the dialog, so it must outlive this
    // object.
    Clock& clock_;
    SkyClockSettings settings_;
    // Null while stopped; Running tests just this, so it is also true while the port cannot be
    // opened.
    std::unique_ptr<DBThread> worker_;
};

} // namespace skyclock
