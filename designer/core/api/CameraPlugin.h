#pragma once
// Video source plug-in. The slot order is the contract with every camera plug-in.
#include <wx/string.h>
#include "DorvApi.h"

class CameraPlugin {
public:
    virtual int Start(wxWindow* viewer) = 0;
    virtual int BeginGrab() = 0;
    virtual int EndGrab() = 0;
    // The newest frame, owned by the plug-in and valid until the next GetFrame, or null.
    virtual unsigned char* GetFrame(int* width, int* height, int* bytesPerPixel, int* frameNumber) = 0;
    virtual int Release() = 0;
    virtual wxString GetSettings(int reserved) = 0;
    virtual int SetSettings(wxString settings) = 0;
    virtual int ShowAdvancedSettings(wxString text) = 0;
    virtual wxString GetType() = 0;
    virtual wxString GetName() = 0;
    virtual wxString GetDescription() = 0;
    virtual int Stop() = 0;
    virtual int Reserved1(int a, int b) = 0;
    virtual int Reserved2() = 0;
    virtual int HasOwnSettingsDialog() = 0;
    virtual int ShowSettings(wxWindow* parent, wxString projectText) = 0;
    virtual ~CameraPlugin() = default;
};

typedef CameraPlugin* (*CreateCameraPluginFn)();
#define DORV_CAMERA_FACTORY "CreateCameraPlugin"
