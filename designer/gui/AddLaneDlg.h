#pragma once
// The modal "Add ROI" dialog: the new lane's settings in a grid; "Add ROI" checks them and,
// when they are sound, halts the project, appends the lane, writes lanes.dat and resumes.
// A refusal changes nothing and leaves the dialog open with what the user typed.
#include <wx/dialog.h>

class wxButton;
class wxPropertyGrid;

class AddLaneDlg : public wxDialog {
public:
    enum { ID_GRID = 6076, ID_ADD = 6033, ID_CANCEL = 6051 };

    explicit AddLaneDlg(wxWindow* parent);

    wxPropertyGrid* grid = nullptr;
    wxButton* addButton = nullptr;
    wxButton* cancelButton = nullptr;

    struct Rects {
        wxRect grid, add, cancel;
    };
    // Buttons of `buttonHeight` (24 at the small fonts the layout was made for) under the grid.
    static Rects LayoutRects(int width, int height, int buttonHeight = 24);

private:
    void BuildPropertyGrid();
    void ApplyLayout();
    void Finish(int code);
    void OnSize(wxSizeEvent& event);
    void OnAddLane(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
};

// The main window's "Add ROI": the dialog 320 x 700, centred on the screen, shown modally.
void RunAddLaneDialog(wxWindow* parent);
