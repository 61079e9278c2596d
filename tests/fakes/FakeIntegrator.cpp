// Recording fake integrator: reports each read with the scripted summary.
#include <wx/window.h>
#include "IntegratorPlugin.h"
#include "TaggedText.h"
#include "FakeControl.h"
#include "FakeSettingsDialog.h"

#include <algorithm>

namespace {
// The search goes on behind the inserted text, so a replacement that contains the token is not
// expanded again and the loop ends. In "%PLATE%.jpg" with "AB1" the next search starts at 3, on
// ".jpg". The token must not be empty, as an empty one is found at every position.
std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// The only settings value kept here is name_; summaries, pin commands and the scene answer are
// read from the script on each call, so a test can change them while the integrator runs.
class MyIntegrator : public IntegratorPlugin {
public:
    MyIntegrator() : id_(FakeJournal::NextInstance("integrator")) { FakeJournal::ObjectCreated(); }
    ~MyIntegrator() override { FakeJournal::ObjectDestroyed(); }

    int Start(PluginStartArgs a) override
    {
        // The main window's name is added only when a window was passed, so the journal shows
        // whether the host gave one.
        rec("Start", wxString::Format("%d %s %d %s %s %s %s%s", a.itemId, a.placeName, a.placeId, a.dbServer, a.dbName,
                                      a.dbUser, a.dbPassword, a.mainFrame ? " main=" + a.mainFrame->GetName() : wxString()));
        return 0;
    }
    int Stop(wxString name, int id) override { rec("Stop", wxString::Format("%s %d", name, id)); return 0; }
    wxString GetSettings(int) override
    {
        rec("GetSettings");
        wxString t;
        if (Scripted("integrator", t)) return t;
        OpenTag(t, "INTEGRATORPLUGIN");
        AddTag(t, "TITLE", "Fake Integrator");
        CloseTag(t, "INTEGRATORPLUGIN");
        return t;
    }
    int SetSettings(wxString settings) override
    {
        rec("SetSettings", settings);
        const wxString n = GetTagValue(settings, "INTNAME");
        // A text that yields no name keeps the earlier one, so %NAME% is not blanked by settings
        // about something else.
        if (!n.empty()) name_ = n;
        return 0;
    }
    wxString GetType() override { return "FakeIntegrator"; }
    wxString GetName() override { return "Fake Integrator"; }
    wxString GetDescription() override { return "Recording fake integrator"; }
    int SetPinStates(wxString pinStates) override { rec("SetPinStates", pinStates); return 0; }
    wxString GetPinCommands() override
    {
        rec("GetPinCommands");
        return wxString::FromUTF8(FakeScript::Snapshot().integratorPinCommands.c_str());
    }
    int ProcessFrame(FrameArgs a) override
    {
        wxString args = wxString::Format("%dx%d d%d %s %s%s", a.width, a.height, a.depth, a.laneName, a.place,
                                         a.data ? "" : " null");
        // Three bytes per pixel are counted whatever a.depth says, and 3LL makes the product long
        // long so that large sizes do not overflow int. 640x480 gives 921600; a width or height of
        // 0 or less gives 0.
        const long long size = a.width > 0 && a.height > 0 ? 3LL * a.width * a.height : 0;
        // The smaller number wins: 8 bytes asked of a 1x1 frame become 3. A negative setting stays
        // negative and is skipped by the test below.
        const long long head = std::min<long long>(FakeScript::Snapshot().integratorFrameHead, size);
        if (a.data && head > 0) {
            args += " head=";
            for (long long i = 0; i < head; ++i) args += wxString::Format("%02X", a.data[i]);
        }
        rec("ProcessFrame", args);
        return 0;
    }
    wxString ProcessResult(ResultArgs a) override
    {
        // Recorded before a summary is chosen, so a read that reports nothing still appears in the
        // journal.
        rec("ProcessResult", wxString::Format("%s %d %d %d %d %d %d %d %s", a.plate, a.x, a.y, a.width, a.height,
                                              a.charHeight, a.reserved, a.confidence, a.info));
        const FakeScript::State s = FakeScript::Snapshot();
        // Only a plate of exactly one space counts as an empty read; a plate of zero length gets
        // the normal summary.
        const std::string tmpl = a.plate == " " ? s.emptySummary : s.summary;
        // The result is empty when the chosen summary is, which is the default for empty reads.
        if (tmpl.empty()) return wxString();
        // Tokens are replaced one after another on the growing text, so a plate containing
        // "%NAME%" would have that part replaced in the next step. With the default summary, plate
        // AB123 gives "AB123::FakeIntegrator::", the time and "::AB123.jpg".
        std::string out = Replace(tmpl, "%PLATE%", a.plate.ToStdString());
        out = Replace(out, "%NAME%", name_.ToStdString());
        // This is the local clock at the moment of the call, so a test cannot expect a fixed text
        // here.
        out = Replace(out, "%TIME%", wxDateTime::Now().Format("%d-%m-%Y %H:%M:%S").ToStdString());
        return wxString::FromUTF8(out.c_str());
    }
    int WantsSceneReports() override { return FakeScript::Snapshot().wantsScene; }
    int HasOwnSettingsDialog() override
    {
        int r = 0;
        // Only the presence of the mode matters here; the show result put in r is dropped.
        return FakeScript::OwnDialog("integrator", r) ? 1 : 0;
    }
    int ShowSettings(wxWindow* parent, wxString project) override
    {
        return RunFakeSettingsDialog("integrator", id_, parent, project);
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
        FakeJournal::Record("integrator", id_, op, args.ToStdString());
    }
    int id_;
    // Used for %NAME% until SetSettings brings an INTNAME.
    wxString name_ = "FakeIntegrator";
};
}

// Nothing here keeps the pointer, and LiveObjects falls again only when the object is deleted.
DORV_PLUGIN_EXPORT IntegratorPlugin* CreateIntegratorPlugin() { return new MyIntegrator(); }
