#pragma once
// The trigger pane: an empty panel for now; the main window already calls what it
// will offer, and these calls change nothing yet.
#include <wx/panel.h>

class TriggerDlg : public wxPanel {
public:
    TriggerDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, const wxString& name = "TriggerDlg")
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
    }

    int FillTypeChoices() { return 0; }
    int RefreshList() { return 0; }
};
