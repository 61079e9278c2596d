// Recording fake I/O board: inputs 0..N-1 read the scripted pin values, outputs keep what is set.
#include "BoardPlugin.h"
#include "TaggedText.h"
#include "FakeControl.h"
#include "FakeSettingsDialog.h"

#include <map>

namespace {
// Inputs and outputs share one range of pin ids: ids below inputs_ are inputs, and the rest are
// treated as outputs. With the default 4 and 4, pin 3 is the last input and pin 4 the first
// output, so changing INPUTS also moves every output id.
class MyBoard : public BoardPlugin {
public:
    MyBoard() : id_(FakeJournal::NextInstance("board")) { FakeJournal::ObjectCreated(); }
    ~MyBoard() override { FakeJournal::ObjectDestroyed(); }

    int Start(wxWindow*, wxString name, int id) override { rec("Start", wxString::Format("%s %d", name, id)); return 0; }
    int Stop(int) override { rec("Stop"); return 0; }
    int GetPinValue(int pinId, int kind) override
    {
        rec("GetPinValue", wxString::Format("%d %d", pinId, kind));
        // The comparison uses the current input count. A value written with SetPinValue to an id
        // below inputs_ is stored in outputs_ but is not what this call returns.
        if (pinId < inputs_) return FakeScript::BoardPin(pinId);
        auto it = outputs_.find(pinId);
        // An output that was never set reads 0, and find leaves the map without an entry for it.
        return it == outputs_.end() ? 0 : it->second;
    }
    int Reserved() override { return 0; }
    int ListPins(wxArrayString* names, wxArrayInt* ids, int kind) override
    {
        rec("ListPins", wxString::Format("%d", kind));
        // Inputs 0..inputs-1 are kind 0, outputs follow as kind 2.
        for (int i = 0; i < inputs_ + outputCount_; ++i) {
            const bool input = i < inputs_;
            const bool match = kind == PIN_KIND_ALL || (input && kind == PIN_KIND_INPUT_A) ||
                               (!input && kind == PIN_KIND_OUTPUT_A);
            if (!match) continue;
            // The name counts from 0 within its group while the id runs on: with 4 inputs, i = 5
            // is listed as "OUT1" with id 5.
            names->Add(wxString::Format(input ? "IN%d" : "OUT%d", input ? i : i - inputs_));
            ids->Add(i);
        }
        return 0;
    }
    int SetPinValue(int pinId, int value) override
    {
        rec("SetPinValue", wxString::Format("%d %d", pinId, value));
        outputs_[pinId] = value;
        return 0;
    }
    wxString GetName() override { return "Fake Board"; }
    wxString GetType() override { return "FakeBoard"; }
    wxString GetSettings(int) override
    {
        rec("GetSettings");
        wxString t;
        // A scripted description replaces the whole text, so the counts below are then not
        // reported.
        if (Scripted("board", t)) return t;
        AddIntTag(t, "INPUTS", inputs_);
        AddIntTag(t, "OUTPUTS", outputCount_);
        return t;
    }
    int SetSettings(wxString settings) override
    {
        rec("SetSettings", settings);
        // The board pane sends "<RESET>" without its closing tag: any text holding it resets.
        if (settings.Contains("<RESET>")) { inputs_ = 4; outputCount_ = 4; return 0; }
        // Each count changes only when its own tag is present, so a text may carry one of them and
        // leave the other as it was.
        if (settings.Contains("<INPUTS>")) inputs_ = GetTagInt(settings, "INPUTS");
        if (settings.Contains("<OUTPUTS>")) outputCount_ = GetTagInt(settings, "OUTPUTS");
        return 0;
    }
    int HasOwnSettingsDialog() override
    {
        int r = 0;
        return FakeScript::OwnDialog("board", r) ? 1 : 0;
    }
    int ShowSettings(wxWindow* parent, wxString project) override
    {
        return RunFakeSettingsDialog("board", id_, parent, project);
    }

private:
    // Scripted settings hooks (FakeScript::SetSettingsDescription / SetOwnDialog).
    static bool Scripted(const char* kind, wxString& text)
    {
        std::string d;
        // On false the text is untouched, and GetSettings goes on to fill the same empty string
        // itself.
        if (!FakeScript::ScriptedDescription(kind, d)) return false;
        text = wxString::FromUTF8(d.c_str());
        return true;
    }
    void rec(const char* op, const wxString& args = wxString())
    {
        FakeJournal::Record("board", id_, op, args.ToStdString());
    }
    int id_;
    int inputs_ = 4;
    int outputCount_ = 4;
    // Keyed by the full pin id, not by the number in the name: with 4 inputs, "OUT0" is key 4.
    std::map<int, int> outputs_;
};
}

DORV_PLUGIN_EXPORT BoardPlugin* CreateBoardPlugin() { return new MyBoard(); }
