#pragma once
// Reading a property grid's rows by property name, for the panes that check what the user
// typed before anything changes.
#include <cstdint>
#include <wx/propgrid/propgrid.h>

// An integer row as typed (64 bits: a row may hold more than a record field); fallback when
// the row is missing.
inline std::int64_t GridIntValue(wxPropertyGrid* grid, const char* name, std::int64_t fallback)
{
    wxPGProperty* p = grid->GetPropertyByName(name);
    if (!p) return fallback;
    const wxVariant v = p->GetValue();
    if (v.IsNull()) return fallback;
    if (v.GetType() == "longlong") return v.GetLongLong().GetValue();
    return v.GetLong();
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
