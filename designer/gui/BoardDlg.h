#pragma once
// The boards pane: lists the project's I/O boards, adds one of a chosen board type and
// configures it through its plug-in's own dialog or the generic one, changes a board's
// settings and name, and removes one. Every change halts the project first and resumes it
// after; no list lock is held while a dialog is shown.
#include <cstdint>
#include <wx/panel.h>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;
class BoardPlugin;

class BoardDlg : public wxPanel {
public:
    enum { ID_GRID = 6076, ID_LIST = 6081, ID_MODIFY = 6038, ID_ADD = 6039, ID_REMOVE = 6040 };

    BoardDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, const wxString& name = "BoardDlg");

    wxPropertyGrid* grid = nullptr;
    wxListCtrl* list = nullptr;
    wxButton* modifyButton = nullptr;
    wxButton* addButton = nullptr;
    wxButton* removeButton = nullptr;
    std::int32_t selectedBoardId = -1;

    // Rebuilds the list; the selection is dropped.
    int RefreshList();
    // The type names of the loaded board plug-ins, in load order; the first chosen.
    int FillTypeChoices();

private:
    void CreateGrid();
    void ApplyLayout();
    // Files a configured, started board and shows it in the list.
    void AppendBoard(const wxString& name, std::int32_t id, const wxString& settings, BoardPlugin* instance);

    void OnSize(wxSizeEvent& event);
    void OnAddBoard(wxCommandEvent& event);
    void OnModify(wxCommandEvent& event);
    void OnRemoveBoard(wxCommandEvent& event);
    void OnSelectBoard(wxListEvent& event);
};
