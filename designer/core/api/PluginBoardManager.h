#pragma once
#include "PluginManager.h"
#include "BoardPlugin.h"

class DORV_API PluginBoardManager : public PluginManager<BoardPlugin> {
public:
    PluginBoardManager();
    int LoadPlugin() { return Scan(); }
    BoardPlugin* CreaBoardPlugin(wxString type) { return Create(type); }
    // The first prototype whose GetName equals name, or null.
    BoardPlugin* FindPlugin(wxString name);
};
