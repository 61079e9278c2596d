#pragma once
// Reading a property grid's rows by property name, for the panes that check what the user
// typed before anything changes; integer rows are read with GridIntValue (GridForm.h).
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>

#include "GridForm.h"
#include "UiPrompts.h"

// Refusals of the designer's grids are messages like any other (UiPrompts).
inline GridFormTell PromptTell(wxWindow* parent)
{
    return [parent](const wxString& message) { Prompts().Message(message, wxMessageBoxCaptionStr, wxOK, parent); };
}

// The text a row shows: a choice's entry text, empty when no entry is chosen.
inline wxString GridShownText(wxPropertyGrid* grid, const char* name)
{
    wxPGProperty* p = grid->GetPropertyByName(name);
    if (!p) return wxString();
    if (p->GetChoices().IsOk()) {
        if (p->GetValue().IsNull()) return wxString();
        const int index = p->GetChoiceSelection();
        return index >= 0 && index < static_cast<int>(p->GetChoices().GetCount()) ? p->GetChoices().GetLabel(index)
                                                                                   : wxString();
    }
    return p->GetValueAsString();
}
