#pragma once
// The triggers pane: lists the project's triggers, adds one from its small grid (the user
// gives the id), changes a trigger's settings and name through its plug-in's own dialog or
// the generic one, and removes one. Every change halts the project first and resumes it
// after. It also answers the pin-state requests of its triggers' own dialogs.
#include <cstdint>
#include <wx/panel.h>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;

class TriggerDlg : public wxPanel {
public:
    enum { ID_GRID = 6077, ID_LIST = 6082, ID_ADD = 6041, ID_MODIFY = 6042, ID_REMOVE = 6043 };

    TriggerDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, const wxString& name = "TriggerDlg");

    wxPropertyGrid* grid = nullptr;
    wxListCtrl* list = nullptr;
    wxButton* modifyButton = nullptr;
    wxButton* addButton = nullptr;
    wxButton* removeButton = nullptr;
    std::int32_t selectedId = -1;

    // Rebuilds the list (the selection is dropped) and tells the main window.
    int RefreshList();
    // The loaded trigger types, and the next id: one more than the largest (1 for none).
    int FillTypeChoices();

private:
    void BuildPropertyGrid();
    // The display names of the loaded trigger plug-ins, in load order; the first chosen.
    void SetTypeChoices();
    void ApplyLayout();
    void NotifyTriggersChanged();

    void OnSize(wxSizeEvent& event);
    void OnAddTrigger(wxCommandEvent& event);
    void OnModifyTrigger(wxCommandEvent& event);
    void OnRemoveTrigger(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
};
