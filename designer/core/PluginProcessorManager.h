#pragma once
#include "PluginManager.h"
#include "PostProcessorPlugin.h"

class DORV_API PluginProcessorManager : public PluginManager<PostProcessorPlugin> {
public:
    PluginProcessorManager();
    int LoadPlugin() { return Scan(); }
    PostProcessorPlugin* CreaProcessorPlugin(wxString type) { return Create(type); }
    // The first prototype whose GetName equals name, or null.
    PostProcessorPlugin* FindPlugin(wxString name);

    // The local uplink, "<program folder>/LocalUplink.so", outside the project's list.
    PostProcessorPlugin* CreaLocalUplinkProcessorPlugin(wxString unused);
    // Stops and destroys a running uplink, creates a new one and starts it with the main
    // window and site settings of TheProject. Returns 0.
    int RestartLocalUplinkProcessorPlugin(int syncPeriod, int storageDays);
    // Stops and destroys the uplink when one runs. Returns 1.
    int CloseLocalUplinkProcessorPlugin();

    PostProcessorPlugin* LocalUplinkProcessor = nullptr;
};
