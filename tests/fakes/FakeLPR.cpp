// Recording fake plate reader: every ProcessFrame "reads" the scripted plates.
#include "LPRPlugin.h"
#include "FakeControl.h"

#include <opencv2/core.hpp>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
// Plate reader whose answers come from FakeScript, not from the image, and which journals its work
// under "lpr" with its instance id. ProcessFrame copies the scripted reads into reads_;
// GetResultCount and GetResult serve that copy until ClearResults or Stop empties it. A script
// changed after a frame therefore shows only at the next ProcessFrame.
class MyLPR : public LPRPlugin {
public:
    MyLPR() : id_(FakeJournal::NextInstance("lpr")) { FakeJournal::ObjectCreated(); }
    ~MyLPR() override { FakeJournal::ObjectDestroyed(); }

    int Start(LprStartArgs a) override
    {
        rec("Start", wxString::Format("%d %d %s %s", a.minCharHeight, a.maxCharHeight, a.templatesFile, a.useTemplate));
        return FakeScript::Snapshot().lprStartResult;
    }
    wxString GetName() override { return "Fake LPR"; }
    wxString GetDescription() override { return "Recording fake plate reader"; }
    wxString GetType() override { return "FakeLPR"; }
    int ProcessFrame(cv::Mat* image) override
    {
        if (!image) { rec("ProcessFrame", "null"); return 0; }
        rec("ProcessFrame", wxString::Format("%dx%d c%d", image->cols, image->rows, image->channels()));
        // "Held" is journalled once, before the wait, so the journal shows that a call is parked
        // here. The loop takes a fresh snapshot each round and ends when the script drops lprHold.
        if (FakeScript::Snapshot().lprHold) {
            rec("Held");
            while (FakeScript::Snapshot().lprHold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Taken after the hold, so reads or an error scripted during the wait still apply to this
        // frame.
        const FakeScript::State s = FakeScript::Snapshot();
        // Thrown before reads_ is assigned: the previous frame's reads stay.
        if (!s.lprThrows.empty()) throw std::runtime_error(s.lprThrows);
        reads_ = s.lprReads;
        return 0;
    }
    int GetResultCount() override { return static_cast<int>(reads_.size()); }
    int GetResult(int index, wxString* plate, int* score, int rect[4], int* charHeight, int* templateMatch,
                  wxString* info) override
    {
        if (index < 0 || index >= static_cast<int>(reads_.size())) {
            *plate = "-"; *score = 0; rect[0] = rect[1] = rect[2] = rect[3] = 0;
            *charHeight = 0; *templateMatch = -1; *info = " ";
            return -1;
        }
        const FakeRead& r = reads_[static_cast<size_t>(index)];
        *plate = wxString::FromUTF8(r.plate.c_str());
        *score = r.score;
        for (int i = 0; i < 4; ++i) rect[i] = r.rect[i];
        *charHeight = r.charHeight;
        *templateMatch = r.templateMatch;
        *info = wxString::FromUTF8(r.info.c_str());
        // Success returns the index itself, so 0 is a valid read and -1 marks failure.
        return index;
    }
    int ClearResults() override { rec("ClearResults"); reads_.clear(); return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }
    void Stop() override { rec("Stop"); reads_.clear(); }

private:
    void rec(const char* op, const wxString& args = wxString())
    {
        FakeJournal::Record("lpr", id_, op, args.ToStdString());
    }
    int id_;
    std::vector<FakeRead> reads_;
};
}

DORV_PLUGIN_EXPORT LPRPlugin* CreateLPRPlugin() { return new MyLPR(); }
