// Recording fake trigger: answers the scripted state.
#include "TriggerPlugin.h"
#include "FakeControl.h"
#include "FakeSettingsDialog.h"

namespace {
// Trigger that looks at no pixels: it journals its calls under "trigger" with its instance id and
// reports the state set in FakeScript. SetSettings keeps its text in settings_, and GetSettings
// hands that back unless a description is scripted. The settings dialog is run by
// RunFakeSettingsDialog under the same name and id.
class MyTrigger : public TriggerPlugin {
public:
    MyTrigger() : id_(FakeJournal::NextInstance("trigger")) { FakeJournal::ObjectCreated(); }
    ~MyTrigger() override { FakeJournal::ObjectDestroyed(); }

    int Start(wxString name, int id) override { rec("Start", wxString::Format("%s %d", name, id)); return 0; }
    int Stop(wxString name, int id) override { rec("Stop", wxString::Format("%s %d", name, id)); return 0; }
    wxString GetSettings(int) override
    {
        rec("GetSettings");
        wxString t;
        // The scripted text hides settings_ without changing it; before the first SetSettings the
        // stored text is empty.
        return Scripted("trigger", t) ? t : settings_;
    }
    int SetSettings(wxString settings) override
    {
        rec("SetSettings", settings);
        // Only the full pair counts as a reset and stores an empty TRIGGERPLUGIN block. A lone
        // "<RESET>" is kept as ordinary settings text.
        settings_ = settings.Contains("<RESET><\\RESET>") ? wxString("<TRIGGERPLUGIN>\n<\\TRIGGERPLUGIN>\n") : settings;
        return 0;
    }
    wxString GetType() override { return "FakeTrigger"; }
    wxString GetName() override { return "Fake Trigger"; }
    wxString GetDescription() override { return "Recording fake trigger"; }
    int SetPinStates(wxString pinStates) override { rec("SetPinStates", pinStates); return 0; }
    int ProcessFrame(unsigned char* pixels, int width, int height, int channels) override
    {
        // A null frame is still journalled, with a suffix: "64x48 c3 null".
        rec("ProcessFrame", wxString::Format("%dx%d c%d%s", width, height, channels, pixels ? "" : " null"));
        return 0;
    }
    int GetTriggerState() override { rec("GetTriggerState"); return FakeScript::Snapshot().triggerState; }
    int HasOwnSettingsDialog() override
    {
        int r = 0;
        // r is needed only for the call; the dialog's result is used in RunFakeSettingsDialog.
        return FakeScript::OwnDialog("trigger", r) ? 1 : 0;
    }
    int ShowSettings(wxWindow* parent, wxString project) override
    {
        return RunFakeSettingsDialog("trigger", id_, parent, project);
    }

private:
    // Scripted settings hooks (FakeScript::SetSettingsDescription / SetOwnDialog).
    static bool Scripted(const char* kind, wxString& text)
    {
        std::string d;
        if (!FakeScript::ScriptedDescription(kind, d)) return false;
        text = wxString::FromUTF8(d.c_str());
        return true;
    }
    void rec(const char* op, const wxString& args = wxString())
    {
        FakeJournal::Record("trigger", id_, op, args.ToStdString());
    }
    int id_;
    wxString settings_;
};
}

DORV_PLUGIN_EXPORT TriggerPlugin* CreateTriggerPlugin() { return new MyTrigger(); }
