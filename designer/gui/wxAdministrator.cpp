/*
 * Asks for the administrator's name and password in a modal dialog and reduces every outcome to a
 * code: 1 for a match, 0 for giving up and -1 for staying open. The button handlers pass the code
 * from Confirm or Cancel to End, which closes the dialog unless the code is negative.
 * AskAdministratorLogin sets the expected name and verifier before the dialog runs and treats
 * nothing but 1 as a pass.
 */
#include "wxAdministrator.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "PasswordVerifier.h"
#include "UiPrompts.h"

// Kept untranslated; the constructor looks up the translation each time a dialog is made.
const char* const wxAdministrator::kTitle = "Please insert administrator access information";

wxAdministrator::wxAdministrator(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxDialog(parent, wxID_ANY, _(kTitle), pos, size, wxBORDER_NONE, name)
{
    SetClientSize(250, 120);
    userLabel = new wxStaticText(this, wxID_ANY, "Username");
    userField = new wxTextCtrl(this, ID_USER, "");
    passwordLabel = new wxStaticText(this, wxID_ANY, "Password");
    passwordField = new wxTextCtrl(this, ID_PASSWORD, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    confirmButton = new wxButton(this, ID_CONFIRM, _("Confirm"));
    cancelButton = new wxButton(this, ID_CANCEL, _("Cancel"));
    // Return in either field confirms, as in any login.
    confirmButton->SetDefault();
    Bind(wxEVT_BUTTON, &wxAdministrator::OnConfirm, this, ID_CONFIRM);
    Bind(wxEVT_BUTTON, &wxAdministrator::OnCancel, this, ID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &wxAdministrator::OnClose, this);
    Bind(wxEVT_PAINT, &wxAdministrator::OnPaint, this);
    Bind(wxEVT_SIZE, &wxAdministrator::OnSize, this);
    // Escape and the window system's close end it as a refusal, never as a pass.
    SetEscapeId(wxID_NONE);
    userField->SetFocus();
}

int wxAdministrator::Confirm()
{
    const wxString user = userField->GetValue();
    const wxString password = passwordField->GetValue();
    // Empty fields are reported and return before the counter, so they never count as failed
    // attempts.
    if (user.empty()) {
        Prompts().Message(_("Insert user name"), wxMessageBoxCaptionStr, wxOK, this);
        return -1;
    }
    if (password.empty()) {
        Prompts().Message(_("Insert user password"), wxMessageBoxCaptionStr, wxOK, this);
        return -1;
    }
    // The hash is computed whatever the name, so a wrong name takes as long as a wrong password.
    const bool passwordOk = CheckPasswordVerifier(expectedVerifier, password);
    if (passwordOk && user == expectedUser) return 1;
    Prompts().Message(_("Administrator not found or access not sufficient to perform the operation"),
                      wxMessageBoxCaptionStr, wxOK, this);
    ++failures;
    // From the fourth failure on, each further mismatch offers to close. Answering no returns -1,
    // and the next mismatch asks again because the counter is not reset here.
    if (failures >= 4 &&
        Prompts().Message(_("Administrator not found, close the application?"), "Warning", wxYES_NO, this) == wxYES)
        return 0;
    return -1;
}

int wxAdministrator::Cancel()
{
    return Prompts().Message(_("The application will be closed, continue?"), "Warning", wxYES_NO, this) == wxYES ? 0
                                                                                                                 : -1;
}

void wxAdministrator::End(int code)
{
    if (code < 0) return;
    // EndModal is only valid while a modal loop runs; otherwise the code is just stored for the
    // caller to read.
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}

void wxAdministrator::OnConfirm(wxCommandEvent&) { End(Confirm()); }

void wxAdministrator::OnCancel(wxCommandEvent&) { End(Cancel()); }

// Closing the window gives 0 at once, without the question Cancel asks.
void wxAdministrator::OnClose(wxCloseEvent&) { End(0); }

void wxAdministrator::OnPaint(wxPaintEvent&)
{
    // A paint handler must create this DC even if it draws nothing, or Windows keeps sending paint
    // events.
    wxPaintDC dc(this);
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    // The layout follows the client size. At 250 x 120 the fields are 240 wide and the buttons sit
    // at y = 98, the first from x = 5 to 125, where the second begins.
    userLabel->SetSize(5, 5, w - 10, 15);
    userField->SetSize(5, 22, w - 10, 20);
    passwordLabel->SetSize(5, 50, w - 10, 15);
    passwordField->SetSize(5, 67, w - 10, 20);
    confirmButton->SetSize(5, h - 22, w / 2 - 5, 20);
    cancelButton->SetSize(w / 2, h - 22, w / 2 - 5, 20);
}

void wxAdministrator::OnSize(wxSizeEvent& event)
{
    // The controls are placed while painting, so a new size has to request a repaint to move them.
    Refresh();
    event.Skip();
}

bool AskAdministratorLogin(wxWindow* parent, const wxString& user, const wxString& verifier)
{
    wxAdministrator dialog(parent);
    dialog.expectedUser = user;
    dialog.expectedVerifier = verifier;
    return Prompts().RunModal(dialog) == 1;
}
