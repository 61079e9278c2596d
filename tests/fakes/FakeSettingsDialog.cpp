#include "FakeSettingsDialog.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include "FakeControl.h"
#include "PinStateRequest.h"

namespace {

// Plain wx classes only: this code lives in several plug-ins loaded into one process.
class AskingDialog : public wxDialog {
public:
    AskingDialog(wxWindow* parent, const std::string& kind, int instance, int asks, bool closeFirst, int result)
        : wxDialog(parent, wxID_ANY, "Fake settings"), kind_(kind), instance_(instance), asks_(asks),
          closeFirst_(closeFirst), result_(result), guard_(this)
    {
        Bind(DORV_EVT_MESSAGE, &AskingDialog::OnAnswer, this, ID_PIN_STATE_REQUEST);
        // The first ask comes from the modal loop (the init event may come more than once).
        Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
            if (!started_) CallAfter([this] { closeFirst_ ? Finish() : Ask(); });
            started_ = true;
            e.Skip();
        });
        // Only against a hang when the parent never answers.
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            FakeJournal::Record(kind_, instance_, "NoAnswer");
            EndModal(0);
        });
        guard_.StartOnce(30000);
    }

    void Ask()
    {
        FakeJournal::Record(kind_, instance_, "AskPinStates");
        PostPinStateRequest(GetParent(), this);
    }

private:
    void Finish()
    {
        guard_.Stop();
        EndModal(result_);
    }
    void OnAnswer(wxThreadEvent& e)
    {
        FakeJournal::Record(kind_, instance_, "PinStates", e.GetString().ToStdString());
        if (++answers_ >= asks_)
            Finish();
        else
            Ask();
    }

    std::string kind_;
    int instance_;
    int asks_;
    bool closeFirst_;
    int result_;
    int answers_ = 0;
    bool started_ = false;
    wxTimer guard_;
};

}  // namespace

int RunFakeSettingsDialog(const std::string& kind, int instance, wxWindow* parent, const wxString& project)
{
    FakeJournal::Record(kind, instance, "ShowSettings", project.ToStdString());
    const std::string script = FakeScript::InstanceKind(kind, instance);
    int result = 0;
    if (!FakeScript::OwnDialog(script, result)) return 0;
    int asks = 0;
    bool closeFirst = false;
    if (!FakeScript::OwnDialogPinAsks(script, asks, closeFirst) || asks <= 0 || !parent) return result;
    AskingDialog dialog(parent, kind, instance, asks, closeFirst, result);
    const int shown = dialog.ShowModal();
    // Closed first: the request is posted as the dialog goes, so no answer can reach it.
    if (closeFirst) dialog.Ask();
    return shown;
}
