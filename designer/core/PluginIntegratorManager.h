#pragma once
#include "PluginManager.h"
#include "IntegratorPlugin.h"

class DORV_API PluginIntegratorManager : public PluginManager<IntegratorPlugin> {
public:
    PluginIntegratorManager();
    int LoadPlugin() { return Scan(); }
    IntegratorPlugin* CreaIntegratorPlugin(wxString type) { return Create(type); }
    // The first prototype whose GetName equals name, or null.
    IntegratorPlugin* FindPlugin(wxString name);
};
