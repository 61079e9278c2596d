#pragma once
// RemoteMirror: a post-processor that ignores the transits handed to it; its worker hands
// the site server's transits on to a remote server and mirrors the remote plate list.
#include <memory>
#include <string>

#include "DBThread.h"
#include "DeliveryHolds.h"
#include "PostProcessorPlugin.h"

namespace remotemirror {

class MyProcessor : public PostProcessorPlugin {
public:
    // programFolder: where stored paths resolve; empty means the program folder of this
    // plug-in (<program>/plugin/postprocessor/RemoteMirror.so).
    explicit MyProcessor(std::string programFolder = std::string(), Clock& clock = Clock::System());
    ~MyProcessor() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override;
    wxString GetName() override;
    wxString GetDescription() override;
    int SetPinStates(wxString pinStates) override;
    wxString GetPinCommands() override;
    int UsesBoardPins() override;
    int ProcessTransit(TransitArgs args) override;
    int HasOwnSettingsDialog() override;
    int ShowSettings(wxWindow* parent, wxString projectText) override;

    // The settings as they stand (the worker's copy is taken at Start).
    const MirrorConfig& Settings() const { return settings; }
    DBThread* Worker() { return worker.get(); }

private:
    MirrorConfig settings;   // the remote half and the periods; the local half comes with Start
    std::string programFolder;
    Clock& clock;
    std::unique_ptr<DBThread> worker;
    std::unique_ptr<DeliveryHold> hold;   // the site's rows of Syncro 0 wait for this worker
};

} // namespace remotemirror
