#pragma once
// Integrator plug-in: turns reads into transits. The slot order is the contract.
#include <wx/string.h>
#include "DorvApi.h"
#include "PluginArgs.h"

class IntegratorPlugin {
public:
    virtual int Start(PluginStartArgs args) = 0;
    virtual int Stop(wxString name, int id) = 0;
    virtual wxString GetSettings(int reserved) = 0;
    virtual int SetSettings(wxString settings) = 0;
    virtual wxString GetType() = 0;
    virtual wxString GetName() = 0;
    virtual wxString GetDescription() = 0;
    virtual int SetPinStates(wxString pinStates) = 0;
    virtual wxString GetPinCommands() = 0;
    virtual int ProcessFrame(FrameArgs args) = 0;
    // The summary to report ("::"-separated), or an empty string.
    virtual wxString ProcessResult(ResultArgs args) = 0;
    virtual int WantsSceneReports() = 0;
    virtual int HasOwnSettingsDialog() = 0;
    virtual int ShowSettings(wxWindow* parent, wxString projectText) = 0;
    virtual ~IntegratorPlugin() = default;
};

typedef IntegratorPlugin* (*CreateIntegratorPluginFn)();
#define DORV_INTEGRATOR_FACTORY "CreateIntegratorPlugin"
