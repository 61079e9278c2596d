#pragma once
// The lane box pane ("Video Sources", hidden at start-up): a small grid for a new lane, the
// lane list and the box list. Lanes are added in the add-lane dialog and edited in the lane
// editing pane; here every control only renews the activity time of the access lock.
#include <wx/panel.h>

class wxButton;
class wxCloseEvent;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;

class LaneDlg : public wxPanel {
public:
    enum { ID_GRID = 6074, ID_LANE_LIST = 6003, ID_BOX_LIST = 6006, ID_ADD = 6033, ID_REMOVE = 6034, ID_REMOVE_BOX = 6037 };

    LaneDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, const wxString& name = "LaneDlg");

    wxPropertyGrid* grid = nullptr;
    wxListCtrl* laneList = nullptr;
    wxListCtrl* boxList = nullptr;
    wxButton* addButton = nullptr;
    wxButton* removeButton = nullptr;
    wxButton* removeBoxButton = nullptr;

    struct Rects {
        wxRect grid, add, laneList, remove, boxList, removeBox;
    };
    static Rects LayoutRects(int width, int height);

private:
    void BuildPropertyGrid();
    void BuildLaneList();
    void ApplyLayout();
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnActivity(wxEvent& event);

    bool built_ = false;
};
