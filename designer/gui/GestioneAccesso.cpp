/*
 * Lets the user edit the login name, password, lock mode and time-out in a property grid. The
 * constructor builds the rows with default values, so a caller sets the public fields and then
 * calls FillGrid to show them. Button checks the entries and copies them back to the fields only
 * when all are accepted; OnButton turns its code into the end of the dialog.
 */
#include "GestioneAccesso.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/props.h>

#include "GridValues.h"
#include "PaneLayout.h"
#include "TextFit.h"
#include "UiPrompts.h"

// Kept untranslated, since a static is set before a language can be chosen; the constructor
// translates it.
const char* const GestioneAccesso::kTitle = "User Access";

GestioneAccesso::GestioneAccesso(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _(kTitle), wxDefaultPosition, wxSize(400, 300),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    // Enter moves on to the next property.
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    // Keeps Enter from going to the open cell editor, so that the action above receives it.
    grid->DedicateKey(WXK_RETURN);
    confirmButton = new wxButton(this, ID_CONFIRM, _("Confirm"));
    cancelButton = new wxButton(this, ID_CANCEL, _("Cancel"));
    BuildPropertyGrid();
    UseGridAsForm(grid, {confirmButton}, PromptTell(this));
    Bind(wxEVT_BUTTON, &GestioneAccesso::OnButton, this, ID_CONFIRM);
    Bind(wxEVT_BUTTON, &GestioneAccesso::OnButton, this, ID_CANCEL);
    Bind(wxEVT_SIZE, &GestioneAccesso::OnSize, this);
    // Needs the rows, hence after BuildPropertyGrid. The height leaves three grid rows above the
    // buttons: with buttons and rows 20 high it is 40 + 5 + 60 = 105, and DoLayout takes off the
    // same 45.
    SetMinClientSize(wxSize(GridWidthForLabels(grid),
                            2 * FitHeight(confirmButton, 20) + 5 + 3 * grid->GetRowHeight()));
    DoLayout();
}

void GestioneAccesso::BuildPropertyGrid()
{
    grid->Append(new wxPropertyCategory(_("Selected Transit"), "Selected Transit"));
    grid->Append(new wxStringProperty(_("Username"), "Username"));
    wxPGProperty* pw = grid->Append(new wxStringProperty(_("Password"), "Password"));
    pw->SetAttribute(wxPG_STRING_PASSWORD, true);
    wxPGChoices modes;
    // The numbers are the values stored in lockMode, not positions: the first entry is 1, the
    // second 0.
    modes.Add("Request password", 1);
    modes.Add("Do not request password", 0);
    grid->Append(new wxEnumProperty(_("Lane Access Mode"), "Lane Access Mode", modes, 1));
    grid->Append(new wxIntProperty(_("Timeout"), "Timeout", 1));
}

void GestioneAccesso::FillGrid()
{
    grid->SetPropertyValue("Username", user);
    grid->SetPropertyValue("Password", wxString());
    // A lock mode other than 1 is shown as "Do not request password".
    grid->SetPropertyValue("Lane Access Mode", lockMode == 1 ? 1 : 0);
    grid->SetPropertyValue("Timeout", timeout);
}

int GestioneAccesso::Button(int id)
{
    if (id == ID_CANCEL) return 0;
    if (id != ID_CONFIRM) return -1;
    const wxString newUser = grid->GetPropertyValueAsString("Username");
    // Nobody could log in again with an empty name.
    if (newUser.empty()) {
        Prompts().Message(_("Insert user name"), wxMessageBoxCaptionStr, wxOK, this);
        return -1;
    }
    // Zero hours is accepted; only a negative number is refused.
    const std::int64_t hours = GridIntValue(grid, "Timeout", 1);
    if (hours < 0) {
        Prompts().Message(_("The timeout cannot be negative"), wxMessageBoxCaptionStr, wxOK, this);
        return -1;
    }
    // Both checks are passed before the first field changes, so a refusal leaves the caller's
    // values whole.
    user = newUser;
    password = grid->GetPropertyValueAsString("Password");
    lockMode = grid->GetPropertyValueAsInt("Lane Access Mode") == 1 ? 1 : 0;
    timeout = static_cast<int>(hours);
    return 1;
}

void GestioneAccesso::OnButton(wxCommandEvent& event)
{
    const int code = Button(event.GetId());
    if (code < 0) return;
    // EndModal may be called only while the dialog runs modally; otherwise just the code is kept.
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}

void GestioneAccesso::DoLayout()
{
    // Children move here, never while painting: moving them from a paint loops on GTK.
    const wxSize c = GetClientSize();
    // With a client height of 300 and b = 20, the grid gets 255, Confirm runs from 256 to 276 and
    // Cancel from 278 to 298.
    const int b = FitHeight(confirmButton, 20);
    PlaceScrolled(grid, LayoutRect(0, 0, c.x, c.y - 2 * b - 5));
    confirmButton->SetSize(LayoutRect(0, c.y - 2 * b - 4, c.x, b));
    cancelButton->SetSize(LayoutRect(0, c.y - b - 2, c.x, b));
}

void GestioneAccesso::OnSize(wxSizeEvent& event)
{
    // DoLayout uses all three children; this one is created last, so testing it covers the others.
    if (cancelButton) DoLayout();
    Refresh(false);
    event.Skip();
}
