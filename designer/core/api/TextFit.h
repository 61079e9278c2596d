#pragma once
// The room a control needs to show its text under the system's font and theme. Windows here
// place their controls by hand at figures made for small fonts; GTK draws most controls
// larger, so each row, column and window takes the control's own best size when that is more.
class wxListCtrl;
class wxPropertyGrid;
class wxRect;
class wxWindow;

// The control's best height (or width), never less than the layout's own figure.
int FitHeight(const wxWindow* control, int least);
int FitWidth(const wxWindow* control, int least);

// How wide a property grid's label column must be for every row's label to show whole, with
// the row's indent and the grid's margin.
int GridLabelWidth(wxPropertyGrid* grid);

// How wide a property grid must be for its labels to show whole with the splitter centred and a
// vertical scroll bar beside the rows.
int GridWidthForLabels(wxPropertyGrid* grid);

// Widens each column of a report list whose heading would be cut, as far as the list's own
// measure of the heading asks; wider columns keep their width.
void FitColumnHeadings(wxListCtrl* list);

// The height of one row of a grid or list (a list's row is a little taller than its text).
int RowHeight(const wxWindow* control);

// Places a grid, list or other scrolled control at its rectangle, hidden while the rectangle
// has no room for its scroll bar or one of its rows, shown again when the room comes back.
// GTK cannot fit a scroll bar in less and complains on the terminal; a control with no row in
// view shows nothing anyway.
void PlaceScrolled(wxWindow* control, const wxRect& where);
