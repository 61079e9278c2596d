#pragma once
// The administrator login: user name and password checked against the expected user and
// the stored password verifier. Ends with 1 when the login is passed; any other ending
// (Cancel confirmed, the close question answered Yes, the window system closing it) is 0.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class wxAdministrator : public wxDialog {
public:
    enum { ID_PASSWORD = 6007, ID_USER = 6008, ID_CONFIRM = 6061, ID_CANCEL = 6056 };
    static const char* const kTitle;

    wxAdministrator(wxWindow* parent, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    const wxString& name = wxDialogNameStr);

    // Set by the caller before the dialog is shown.
    wxString expectedUser;
    wxString expectedVerifier;   // the stored password verifier, never the password

    wxStaticText* userLabel = nullptr;
    wxTextCtrl* userField = nullptr;
    wxStaticText* passwordLabel = nullptr;
    wxTextCtrl* passwordField = nullptr;
    wxButton* confirmButton = nullptr;
    wxButton* cancelButton = nullptr;
    int failures = 0;

    // The two buttons' steps: the end code (0 or 1), or -1 while the dialog stays open.
    int Confirm();
    int Cancel();

private:
    void OnConfirm(wxCommandEvent&);
    void OnCancel(wxCommandEvent&);
    void OnClose(wxCloseEvent&);
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void End(int code);
};

// Shows the login modally for the expected user and verifier; true when it was passed.
bool AskAdministratorLogin(wxWindow* parent, const wxString& user, const wxString& verifier);
