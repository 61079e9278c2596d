#pragma once
// Plate reader plug-in. The slot order is the contract with every LPR plug-in.
#include <wx/string.h>
#include "DorvApi.h"
#include "PluginArgs.h"

class LPRPlugin {
public:
    // 1 makes the lane scene-only; any other value is a normal start.
    virtual int Start(LprStartArgs args) = 0;
    virtual wxString GetName() = 0;
    virtual wxString GetDescription() = 0;
    virtual wxString GetType() = 0;
    // image: the lane's grey 8-bit search window (CV_8UC1).
    virtual int ProcessFrame(cv::Mat* image) = 0;
    virtual int GetResultCount() = 0;
    // Fills read number index; an index outside 0..count-1 returns -1 with neutral values.
    virtual int GetResult(int index, wxString* plate, int* score, int rect[4], int* charHeight,
                          int* templateMatch, wxString* info) = 0;
    virtual int ClearResults() = 0;
    virtual int HasOwnSettingsDialog() = 0;
    virtual int ShowSettings(wxWindow* parent, wxString projectText) = 0;
    virtual void Stop() = 0;
    virtual ~LPRPlugin() = default;
};

typedef LPRPlugin* (*CreateLPRPluginFn)();
#define DORV_LPR_FACTORY "CreateLPRPlugin"
