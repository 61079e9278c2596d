/*
 * Puts trigger-named entry points on the PluginManager template, which does the scanning and
 * creating.
 */
#pragma once
#include "PluginManager.h"
#include "TriggerPlugin.h"

class DORV_API PluginTriggerManager : public PluginManager<TriggerPlugin> {
public:
    PluginTriggerManager();
    int LoadPlugin() { return Scan(); }
    TriggerPlugin* CreaTriggerPlugin(wxString type) { return Create(type); }
};
