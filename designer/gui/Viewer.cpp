/*
 * Gives the panel a black background colour and answers paint and erase events with handlers that
 * draw nothing, while a size change only asks for a repaint without erasing.
 */
#include "Viewer.h"

#include <wx/dcclient.h>

Viewer::Viewer(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, &Viewer::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &Viewer::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &Viewer::OnSize, this);
}

void Viewer::OnPaint(wxPaintEvent&)
{
    // Validates the window; nothing is drawn.
    wxPaintDC dc(this);
}

void Viewer::OnEraseBackground(wxEraseEvent&) {}

void Viewer::OnSize(wxSizeEvent&) { Refresh(false); }
