#pragma once
// The project settings dialog: names a new project and its folder (create mode) or edits
// the open project's site, database and local-store settings (modify mode). Confirming
// stores the settings into the project; nothing is written to disk here.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>

class NewPrjDialog : public wxDialog {
public:
    enum { ID_CREATE = 6055, ID_CANCEL = 6056, ID_GRID = 6077 };

    NewPrjDialog(wxWindow* parent, const wxPoint& pos, const wxSize& size, int modify);

    int modify = 0;
    wxString projectName;     // create mode: what was entered
    wxString projectFolder;

    wxPropertyGrid* grid = nullptr;
    wxButton* createButton = nullptr;
    wxButton* cancelButton = nullptr;

    void BuildPropertyGrid();
    // Modify mode: every property from the project; name and folder read-only.
    void FillFromProject();
    // The confirm button's step: 1 when the dialog ends confirmed, -1 while it stays open.
    int CreateProject();

private:
    void OnCreateProject(wxCommandEvent&);
    void OnCancel(wxCommandEvent&);
    void OnClose(wxCloseEvent&);
    void DoLayout();
    void OnSize(wxSizeEvent&);
};
