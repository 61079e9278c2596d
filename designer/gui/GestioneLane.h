#pragma once
// The lane editing pane: an empty panel for now; the main window already calls what it
// will offer, and these calls change nothing yet.
#include <wx/panel.h>

class GestioneLane : public wxPanel {
public:
    GestioneLane(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxString& name = "GestioneLane")
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
    }

    int RefreshList() { return 0; }
    int FillChoices(int /*set*/) { return 0; }
    int UpdateShape() { return 0; }
};
