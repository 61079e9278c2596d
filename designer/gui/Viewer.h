#pragma once
// The hidden panel that camera plug-ins get as their window at start. It paints nothing.
#include <wx/panel.h>

class Viewer : public wxPanel {
public:
    Viewer(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, const wxString& name = "vwr");

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
};
