#pragma once
#include "PluginManager.h"
#include "CameraPlugin.h"

class DORV_API CameraPluginManager : public PluginManager<CameraPlugin> {
public:
    CameraPluginManager();
    int InitList() { return Scan(); }
    // Null when the type's file is missing (no load attempt) or the type is not scanned.
    CameraPlugin* CreateCamera(wxString type);
    // The prototype whose GetType equals type, or null.
    CameraPlugin* FindPluginByType(wxString type);
    // GetType of the prototype whose GetName equals name, or a blank text.
    wxString GetPluginType(wxString name);
};
