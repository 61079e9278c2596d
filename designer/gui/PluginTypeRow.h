#pragma once
// The "Type" row of an item pane's grid: one choice per loaded plug-in, by its name, valued by
// its place in the loader, the first one chosen. Panes call it again after a rescan.

#include <cstddef>

#include <wx/propgrid/propgrid.h>

template <class Manager>
void FillPluginTypeRow(wxPropertyGrid* grid, Manager& plugins)
{
    wxPGProperty* type = grid->GetPropertyByName("Type");
    if (!type) return;
    wxPGChoices choices;
    for (size_t i = 0; i < plugins.GetCount(); ++i)
        choices.Add(plugins.GetPrototype(i)->GetName(), static_cast<int>(i));
    type->SetChoices(choices);
    if (choices.GetCount() > 0) type->SetChoiceSelection(0);
    grid->RefreshProperty(type);
}
