#pragma once
// Lane trigger plug-in. The slot order is the contract with every trigger plug-in.
#include <wx/string.h>
#include "DorvApi.h"

class TriggerPlugin {
public:
    virtual int Start(wxString name, int id) = 0;
    virtual int Stop(wxString name, int id) = 0;
    virtual wxString GetSettings(int reserved) = 0;
    virtual int SetSettings(wxString settings) = 0;
    virtual wxString GetType() = 0;
    virtual wxString GetName() = 0;
    virtual wxString GetDescription() = 0;
    virtual int SetPinStates(wxString pinStates) = 0;
    // One grey frame of the lane: width*height bytes, rows contiguous; channels is 1.
    virtual int ProcessFrame(unsigned char* pixels, int width, int height, int channels) = 0;
    virtual int GetTriggerState() = 0;
    virtual int HasOwnSettingsDialog() = 0;
    virtual int ShowSettings(wxWindow* parent, wxString projectText) = 0;
    virtual ~TriggerPlugin() = default;
};

typedef TriggerPlugin* (*CreateTriggerPluginFn)();
#define DORV_TRIGGER_FACTORY "CreateTriggerPlugin"
