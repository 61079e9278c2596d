#pragma once
// The plate reader as an LPR plug-in: a thin shell around one engine. Both editions are this
// class with their own identity texts and engine profile.
#include <opencv2/core.hpp>
#include "DorvLPR.h"
#include "LPRPlugin.h"

struct PlateReaderIdentity {
    const char* name;
    const char* description;
    const char* type;
};

class MyLPR : public LPRPlugin {
public:
    MyLPR(const PlateReaderIdentity& identity, const LprProfile& profile);

    int Start(LprStartArgs args) override;
    wxString GetName() override { return identity_.name; }
    wxString GetDescription() override { return identity_.description; }
    wxString GetType() override { return identity_.type; }
    int ProcessFrame(cv::Mat* image) override;
    int GetResultCount() override { return engine.ResultCount(); }
    int GetResult(int index, wxString* plate, int* score, int rect[4], int* charHeight, int* templateMatch,
                  wxString* info) override;
    int ClearResults() override { return engine.ClearResults(); }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }
    void Stop() override { engine.classifier.Release(); }

    // The one-line info text of one read.
    static wxString LprResultInfo(const CandidatoTarga& c, bool templatesOn);

    DorvLPR engine;

private:
    void DropFrame(const char* what);   // after a failure inside the engine; reported once

    PlateReaderIdentity identity_;
    bool failureReported_ = false;
};
