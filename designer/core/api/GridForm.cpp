/*
 * Makes a wxPropertyGrid behave like a dialog form. UseGridAsForm puts AcceptGridForm in front of
 * each reading button's press; that commits the open editor, looks for an integer row outside 32
 * bits and lets the press continue only when both pass.
 */
#include "GridForm.h"

#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/weakref.h>

namespace {

bool CommitEditor(wxPropertyGrid* grid)
{
    // Without a selected row no editor is open, so there is nothing to commit.
    if (!grid->GetSelection()) return true;
    return grid->CommitChangesFromEditor();
}

// The first integer row whose value no 32-bit field holds.
wxPGProperty* RowOutOfRange(wxPropertyGrid* grid)
{
    for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_PROPERTIES); !it.AtEnd(); ++it) {
        wxPGProperty* row = *it;
        if (!dynamic_cast<wxIntProperty*>(row)) continue;
        const wxVariant v = row->GetValue();
        // An empty row has no number to check and passes.
        if (v.IsNull()) continue;
        // The variant holds either a long or a longlong, and each needs its own getter. 3000000000
        // is above 2147483647, so its row is returned.
        const wxLongLong_t n = v.GetType() == "longlong" ? v.GetLongLong().GetValue() : v.GetLong();
        if (n < INT32_MIN || n > INT32_MAX) return row;
    }
    return nullptr;
}

// Only visible rows count, so rows inside a collapsed category do not keep Return from confirming.
bool OnLastRow(wxPropertyGrid* grid)
{
    const wxPGProperty* row = grid->GetSelection();
    return row && row == grid->GetLastItem(wxPG_ITERATE_VISIBLE);
}

// Sends the event through the button itself, so the acceptance check bound there runs as it does
// for a click.
void Press(wxWindow* button)
{
    if (!button->IsEnabled() || !button->IsShown()) return;
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->ProcessWindowEvent(press);
}

}  // namespace

bool AcceptGridForm(wxPropertyGrid* grid, const GridFormTell& tell)
{
    if (!grid) return true;
    // The commit has to precede the range check, which reads the rows' values and not the text
    // being typed.
    if (!CommitEditor(grid)) return false;
    wxPGProperty* row = RowOutOfRange(grid);
    if (!row) return true;
    const wxString message = GridRangeMessage(row->GetLabel(), INT32_MIN, INT32_MAX);
    if (tell)
        tell(message);
    else
        wxMessageBox(message, "Warning", wxOK, wxGetTopLevelParent(grid));
    grid->SelectProperty(row, true);
    return false;
}

void UseGridAsForm(wxPropertyGrid* grid, std::initializer_list<wxWindow*> readers, GridFormTell tell)
{
    // The handlers can outlive the grid or the button, and a weak reference turns null then. With
    // the grid gone, a press goes through without a check.
    const wxWeakRef<wxPropertyGrid> form(grid);
    for (wxWindow* button : readers) {
        // Bound on the button itself, so it runs before the handlers of the window it sits in.
        button->Bind(wxEVT_BUTTON, [form, tell](wxCommandEvent& event) {
            // Returning without Skip ends the event here, so the handler that would read the grid
            // does not run.
            if (form && !AcceptGridForm(form.get(), tell)) return;
            event.Skip();
        });
    }
    // With an empty list this stays null and Return keeps its usual effect.
    const wxWeakRef<wxWindow> confirm(readers.size() ? *readers.begin() : nullptr);
    // The editor is a child of the grid: its keys reach the grid's hook before the window's.
    grid->Bind(wxEVT_CHAR_HOOK, [grid, confirm](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && confirm && OnLastRow(grid)) {
            Press(confirm.get());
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

// Reads the row's committed value, so text still in the editor is not seen until AcceptGridForm
// has run.
std::int64_t GridIntValue(wxPropertyGrid* grid, const wxString& name, std::int64_t fallback)
{
    wxPGProperty* p = grid->GetPropertyByName(name);
    if (!p) return fallback;
    const wxVariant v = p->GetValue();
    if (v.IsNull()) return fallback;
    if (v.GetType() == "longlong") return v.GetLongLong().GetValue();
    return v.GetLong();
}

wxString GridRangeMessage(const wxString& label, std::int64_t lo, std::int64_t hi)
{
    return wxString::Format("\"%s\" must be between %lld and %lld", label, static_cast<long long>(lo),
                            static_cast<long long>(hi));
}
