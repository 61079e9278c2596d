#pragma once
// The video source view: an empty panel for now; the main window already calls what it
// will offer, and these calls change nothing yet.
#include <wx/event.h>
#include <wx/panel.h>

class ViewFrame : public wxPanel {
public:
    ViewFrame(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, const wxString& name = "ViewFrame")
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
    }

    int FillCameraCombo() { return 0; }
    void SelectLane(wxCommandEvent&) {}
};
