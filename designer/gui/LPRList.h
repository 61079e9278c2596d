#pragma once
// The result list: the newest plate reads of all lanes, newest first, under the state of
// the site database connection. Activating a row opens the stored result viewer.
#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>

struct LPRPackage;

class LPRList : public wxPanel {
public:
    LPRList(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name);

    // Rebuilds the rows from the project's recent results.
    int RefreshList();
    // -1 not defined, 0 not connected, 1 connected; other codes keep the text.
    int SetDatabaseStatus(int code);

    // The seven cell texts of a row.
    static std::vector<wxString> RowCells(const LPRPackage& row);

    wxListCtrl* list = nullptr;
    wxStaticText* title = nullptr;
    wxStaticText* status = nullptr;

    // The handler of the list's item activation (double click or Enter).
    void ActivateItem(long item);

private:
    void OnItemActivated(wxListEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void LayOut();
};
