#pragma once
// The lane box pane: an empty panel for now; the main window already calls what it
// will offer, and these calls change nothing yet.
#include <wx/panel.h>

class LaneDlg : public wxPanel {
public:
    LaneDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, const wxString& name = "LaneDlg")
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
    }
};
