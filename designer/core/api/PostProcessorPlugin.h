#pragma once
// Post-processor plug-in: acts on transits. The slot order is the contract.
#include <wx/string.h>
#include "DorvApi.h"
#include "PluginArgs.h"

class PostProcessorPlugin {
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
    virtual int UsesBoardPins() = 0;
    virtual int ProcessTransit(TransitArgs args) = 0;
    virtual int HasOwnSettingsDialog() = 0;
    virtual int ShowSettings(wxWindow* parent, wxString projectText) = 0;
    virtual ~PostProcessorPlugin() = default;
};

typedef PostProcessorPlugin* (*CreateProcessorPluginFn)();
#define DORV_PROCESSOR_FACTORY "CreateProcessorPlugin"
