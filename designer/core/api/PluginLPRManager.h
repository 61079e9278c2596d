#pragma once
#include "PluginManager.h"
#include "LPRPlugin.h"

class DORV_API PluginLPRManager : public PluginManager<LPRPlugin> {
public:
    PluginLPRManager();
    int InitList() { return Scan(); }
    // Called by each lane's LPR thread when it starts.
    LPRPlugin* GetLPRPlugin(wxString type) { return Create(type); }
};
