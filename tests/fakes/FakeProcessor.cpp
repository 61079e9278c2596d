// Recording fake post-processor.
#include "PostProcessorPlugin.h"
#include "TaggedText.h"
#include "FakeControl.h"
#include "FakeSettingsDialog.h"

namespace {
// Post-processor that stores no transit: it journals its calls under "processor" with its instance
// id and answers from FakeScript. Settings text and the own-dialog mode are looked up under
// Kind(), while pin use and pin commands come from the script snapshot. ShowSettings hands over to
// RunFakeSettingsDialog, which journals under the same name and id.
class MyProcessor : public PostProcessorPlugin {
public:
    MyProcessor() : id_(FakeJournal::NextInstance("processor")) { FakeJournal::ObjectCreated(); }
    ~MyProcessor() override { FakeJournal::ObjectDestroyed(); }

    int Start(PluginStartArgs a) override
    {
        // The password in the start arguments is left out of the journalled text.
        rec("Start", wxString::Format("%d %s %d %s %s %s", a.itemId, a.placeName, a.placeId, a.dbServer, a.dbName,
                                      a.dbUser));
        return 0;
    }
    int Stop(wxString name, int id) override { rec("Stop", wxString::Format("%s %d", name, id)); return 0; }
    wxString GetSettings(int) override
    {
        rec("GetSettings");
        wxString t;
        // A scripted description replaces the whole default text below; nothing is merged.
        if (Scripted(Kind().c_str(), t)) return t;
        OpenTag(t, "PROCESSORPLUGIN");
        AddTag(t, "TITLE", "Fake Processor");
        CloseTag(t, "PROCESSORPLUGIN");
        return t;
    }
    int SetSettings(wxString settings) override { rec("SetSettings", settings); return 0; }
    wxString GetType() override { return "FakeProcessor"; }
    wxString GetName() override { return "Fake Processor"; }
    wxString GetDescription() override { return "Recording fake post-processor"; }
    int SetPinStates(wxString pinStates) override { rec("SetPinStates", pinStates); return 0; }
    wxString GetPinCommands() override
    {
        rec("GetPinCommands");
        return wxString::FromUTF8(FakeScript::Snapshot().processorPinCommands.c_str());
    }
    int UsesBoardPins() override { rec("UsesBoardPins"); return FakeScript::Snapshot().processorUsesPins; }
    int ProcessTransit(TransitArgs a) override
    {
        // Fields keep their place when empty, and an unset time is written as "invalid" instead of
        // being formatted: plate XY999 with lane 3 and nothing else gives "XY999||invalid|||3|0".
        rec("ProcessTransit", wxString::Format("%s|%s|%s|%s|%s|%d|%d", a.plate, a.imageFile,
                                               a.time.IsValid() ? a.time.Format("%d-%m-%Y %H:%M:%S") : wxString("invalid"),
                                               a.integratorName, a.placeName, a.laneId, a.placeId));
        return 0;
    }
    int HasOwnSettingsDialog() override
    {
        int r = 0;
        // Own-dialog mode wins; without it the answer follows processorUsesPins, so a processor
        // scripted to use pins reports a dialog too, though ShowSettings then just journals and
        // returns 0.
        return FakeScript::OwnDialog(Kind(), r) ? 1 : FakeScript::Snapshot().processorUsesPins;
    }
    int ShowSettings(wxWindow* parent, wxString project) override
    {
        return RunFakeSettingsDialog("processor", id_, parent, project);
    }

private:
    // Scripted settings hooks (FakeScript::SetSettingsDescription / SetOwnDialog).
    static bool Scripted(const char* kind, wxString& text)
    {
        std::string d;
        // On false, text is left untouched and the caller builds its default.
        if (!FakeScript::ScriptedDescription(kind, d)) return false;
        text = wxString::FromUTF8(d.c_str());
        return true;
    }
    std::string Kind() const { return FakeScript::InstanceKind("processor", id_); }
    void rec(const char* op, const wxString& args = wxString())
    {
        FakeJournal::Record("processor", id_, op, args.ToStdString());
    }
    int id_;
};
}

DORV_PLUGIN_EXPORT PostProcessorPlugin* CreateProcessorPlugin() { return new MyProcessor(); }
