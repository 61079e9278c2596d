#pragma once
// TransitVault: a post-processor that ignores the transits handed to it and instead
// serves the site's transits and images, encrypted for each client, over TCP.
#include <memory>
#include <string>

#include "DeliveryHolds.h"
#include "ListenThread.h"
#include "PostProcessorPlugin.h"

class MyProcessor : public PostProcessorPlugin {
public:
    MyProcessor();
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

    // Waits used by the connections; tests shorten them.
    void SetServerOptions(const ServerOptions& options) { options_ = options; }

private:
    int port = 0;                 // "Communication Port"; 0 until configured
    wxString clientKeysFile;      // "Client Keys File"
    ServerOptions options_;
    ConnectionPool connections_{ListenThread::kMaxClients};   // outlives every listener
    std::unique_ptr<ListenThread> listener;
    std::unique_ptr<DeliveryHold> hold;   // the site's rows below Syncro 2 wait for a client
};
