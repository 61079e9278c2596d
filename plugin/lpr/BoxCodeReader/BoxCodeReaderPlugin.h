#pragma once
// The container code reader as an LPR plug-in: one engine per instance (per lane thread).
#include <opencv2/core.hpp>
#include "DorvBoxCodeReader.h"
#include "LPRPlugin.h"

namespace boxcode {

class MyLPR : public LPRPlugin {
public:
    // Reads the code-template list and the character model found beside the template file
    // (or in the program folder); a missing file of either is not reported.
    int Start(LprStartArgs args) override;
    wxString GetName() override { return "BoxCodeReader"; }
    wxString GetDescription() override { return "BoxCodeReader"; }
    wxString GetType() override { return "BoxCodeReader"; }
    // Reads the window as it comes and, when that gives no code, inverted: light paint on a
    // dark side. -1 when the window is no 8-bit grey or colour picture.
    int ProcessFrame(cv::Mat* image) override;
    int GetResultCount() override { return engine.ResultCount(); }
    int GetResult(int index, wxString* plate, int* score, int rect[4], int* charHeight, int* templateMatch,
                  wxString* info) override;
    int ClearResults() override;
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }
    void Stop() override { engine.classifier.Release(); }

    DorvBoxCodeReader engine;

private:
    bool failureReported_ = false;
};

} // namespace boxcode
