#include "GridForm.h"

#include <wx/propgrid/propgrid.h>
#include <wx/weakref.h>

bool CommitGridEdit(wxPropertyGrid* grid)
{
    if (!grid || !grid->GetSelection()) return true;
    return grid->CommitChangesFromEditor();
}

namespace {

bool OnLastRow(wxPropertyGrid* grid)
{
    const wxPGProperty* row = grid->GetSelection();
    return row && row == grid->GetLastItem(wxPG_ITERATE_VISIBLE);
}

void Press(wxWindow* button)
{
    if (!button->IsEnabled() || !button->IsShown()) return;
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->ProcessWindowEvent(press);
}

}  // namespace

void UseGridAsForm(wxPropertyGrid* grid, std::initializer_list<wxWindow*> readers)
{
    const wxWeakRef<wxPropertyGrid> form(grid);
    for (wxWindow* button : readers) {
        // Bound on the button itself, so it runs before the handlers of the window it sits in.
        button->Bind(wxEVT_BUTTON, [form](wxCommandEvent& event) {
            if (form && !CommitGridEdit(form.get())) return;
            event.Skip();
        });
    }
    const wxWeakRef<wxWindow> confirm(readers.size() ? *readers.begin() : nullptr);
    // The editor is a child of the grid: its keys reach the grid's hook before the window's.
    grid->Bind(wxEVT_CHAR_HOOK, [grid, confirm](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && confirm && OnLastRow(grid)) {
            if (CommitGridEdit(grid)) Press(confirm.get());
            return;
        }
        if (key == WXK_ESCAPE && grid->IsEditorsValueModified()) {
            // The row's own value back into its editor, as Escape in a grid does.
            grid->EditorsValueWasNotModified();
            grid->RefreshEditor();
            if (wxPGProperty* row = grid->GetSelection()) grid->OnValidationFailureReset(row);
            return;
        }
        event.Skip();
    });
}
