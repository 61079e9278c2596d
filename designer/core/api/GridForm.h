#pragma once
// A property grid used as a form, by the designer's dialogs and panes and by the plug-ins'
// own dialogs. wxPropertyGrid keeps what is typed in a row's editor until the row is left,
// so a button that reads the grid would otherwise see the old value; and an integer row
// holds 64 bits where every record field it fills holds 32.
#include <cstdint>
#include <functional>
#include <initializer_list>

#include <wx/string.h>

class wxPropertyGrid;
class wxWindow;

// Shows a refusal to the user; a message box over the grid's window when none is given.
using GridFormTell = std::function<void(const wxString& message)>;

// Takes the value in the grid's editor into its row and checks every integer row against
// the 32 bits of a record field. False when something is refused: the grid's own message or
// one naming the row was shown, and the typed text stays where it is.
bool AcceptGridForm(wxPropertyGrid* grid, const GridFormTell& tell = nullptr);

// Each of the buttons that read the grid first accepts the form (a refusal stops the press).
// Return on the grid's last row presses the first button, as Return does in a dialog;
// Escape while a typed value is pending restores the row instead of reaching the window.
void UseGridAsForm(wxPropertyGrid* grid, std::initializer_list<wxWindow*> readers, GridFormTell tell = nullptr);

// An integer row's value in 64 bits; fallback when the row is missing or empty.
std::int64_t GridIntValue(wxPropertyGrid* grid, const wxString& name, std::int64_t fallback);

// "<label> must be between <lo> and <hi>", the words every range refusal uses.
wxString GridRangeMessage(const wxString& label, std::int64_t lo, std::int64_t hi);
