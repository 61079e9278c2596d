#pragma once
// The hidden panel that camera plug-ins get as their parent window: an empty panel for now.
#include <wx/panel.h>

class Viewer : public wxPanel {
public:
    Viewer(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, const wxString& name = "Viewer")
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
    }
};
