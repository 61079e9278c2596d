#pragma once
// A property grid used as a form, by the designer's dialogs and panes and by the plug-ins'
// own dialogs. wxPropertyGrid keeps what is typed in a row's editor until the row is left,
// so a button that reads the grid would otherwise see the old value.
#include <initializer_list>

class wxPropertyGrid;
class wxWindow;

// Takes the value in the grid's editor into its row. False when the grid refused it: its
// message was shown and the editor keeps the typed text.
bool CommitGridEdit(wxPropertyGrid* grid);

// Each of the buttons that read the grid first commits the editor (a refused value stops the
// press). Return on the grid's last row commits and presses the first button, as Return does
// in a dialog; Escape while a typed value is pending goes to the editor, which restores the
// row, instead of to the window.
void UseGridAsForm(wxPropertyGrid* grid, std::initializer_list<wxWindow*> readers);
