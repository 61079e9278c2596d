#pragma once
// The room a hand-laid pane needs to show its texts whole under the system font, measured
// on its own controls: the main window gives each pane at least this, never less than the
// sizes it was designed with.
class wxWindow;

struct PaneTexts {
    int width = 0;      // the widest button, or the grid with its centred splitter past its longest label
    int gridRows = 0;   // every row of the grid, category rows too
    int listRows = 0;   // a list's heading and three rows
};

PaneTexts MeasurePaneTexts(wxWindow* pane);

// The height at which a grid taking gridPercent of the pane shows all its rows and the list
// (the rest after the fixed rows of buttons) shows its heading and three rows.
int PaneHeightFor(const PaneTexts& t, int gridPercent, int fixedRows);
