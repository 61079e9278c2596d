#pragma once
// The User Access dialog: the login's user and password and the access lock's mode and
// time-out, in a property grid. The caller sets the values before and reads them after.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>

class GestioneAccesso : public wxDialog {
public:
    enum { ID_GRID = 6076, ID_CANCEL = 6051, ID_CONFIRM = 6061 };
    static const char* const kTitle;

    explicit GestioneAccesso(wxWindow* parent);

    wxString user;
    wxString password;   // what was typed; empty keeps the current password
    int lockMode = 1;    // 1 "Request password", 0 "Do not request password"
    int timeout = 1;     // hours

    wxPropertyGrid* grid = nullptr;
    wxButton* confirmButton = nullptr;
    wxButton* cancelButton = nullptr;

    void BuildPropertyGrid();
    // Puts user, lock mode and time-out into the grid; the password stays empty.
    void FillGrid();
    // The buttons' steps: the end code (0 or 1), or -1 while the dialog stays open.
    int Button(int id);

private:
    void OnButton(wxCommandEvent&);
    void DoLayout();
    void OnSize(wxSizeEvent&);
};
