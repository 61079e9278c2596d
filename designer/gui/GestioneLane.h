#pragma once
// The lane editing pane ("ROIs Management"): the project's lanes in a list; a chosen lane's
// settings in the lane grid, saved in memory by "Save Changes" or removed by "Remove ROI".
// Both halt the project first and resume it after every outcome; cameras stay stopped.
#include <cstdint>
#include <wx/panel.h>

class wxButton;
class wxCloseEvent;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;

class GestioneLane : public wxPanel {
public:
    enum { ID_GRID = 6076, ID_LIST = 6083, ID_MODIFY = 6052, ID_REMOVE = 6053 };
    // FillChoices kinds.
    enum { kIntegrators = 0, kTriggers = 1, kCameras = 2 };

    GestioneLane(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxString& name = "GestioneLane");

    wxListCtrl* list = nullptr;
    wxPropertyGrid* grid = nullptr;
    wxButton* modifyButton = nullptr;
    wxButton* removeButton = nullptr;
    std::int32_t selectedId = -1;

    // Rebuilds the list; no lane is selected afterwards.
    int RefreshList();
    // Refills one item choice keeping the chosen item by id.
    int FillChoices(int kind);
    // After a polygon changed elsewhere: rebuilds the list and shows the lane's new shape.
    int UpdateShape();
    void LoadSelectedLane();

    struct Rects {
        wxRect list, grid, modify, remove;
    };
    static Rects LayoutRects(int width, int height);

private:
    void ApplyLayout();
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnModifyLane(wxCommandEvent& event);
    void OnRemoveLane(wxCommandEvent& event);
    // The main window, or null when the pane has no parent (then nothing is queued).
    wxEvtHandler* Sink() const;
    void Post(int id);
};
