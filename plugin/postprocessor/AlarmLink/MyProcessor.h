#pragma once
// AlarmLink: traffic sensors' requests become NVR events and bookmarks; other request types
// are looked up in the event list, whose rows also run their command.
#include <memory>
#include <string>

#include "AlarmLinkRequest.h"
#include "AlarmLinkSettings.h"
#include "IndigoThread.h"
#include "PostProcessorPlugin.h"
#include "RequestServer.h"

namespace alarmlink {

class MyProcessor : public PostProcessorPlugin {
public:
    explicit MyProcessor(std::string programFolder, Clock& clock = Clock::System());
    ~MyProcessor() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int) override { return DescribeSettings(settings_); }
    int SetSettings(wxString settings) override { return ApplySettings(settings, settings_); }
    wxString GetType() override { return "AlarmLink"; }
    wxString GetName() override { return "AlarmLink"; }
    wxString GetDescription() override { return "AlarmLink Post Processor"; }
    int SetPinStates(wxString) override { return 0; }
    wxString GetPinCommands() override { return wxString(); }
    int UsesBoardPins() override { return 0; }
    int ProcessTransit(TransitArgs) override { return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    const AlarmLinkSettings& Settings() const { return settings_; }
    RequestServer* Server() const { return server_.get(); }

private:
    std::string programFolder_;
    Clock& clock_;
    AlarmLinkSettings settings_;
    std::unique_ptr<IndigoThreads> requests_;   // outlives the server that feeds it
    std::unique_ptr<RequestServer> server_;
};

} // namespace alarmlink
