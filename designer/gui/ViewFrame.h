#pragma once
// The video source view: the newest picture of the camera chosen in its combo box, with the
// polygon of the lane selected in the lane editing pane drawn over it; a new polygon for
// that lane is drawn with the mouse and applied when it is closed.
#include <cstdint>
#include <wx/event.h>
#include <wx/panel.h>
#include "PolygonEditor.h"

class wxComboBox;
class wxDC;

class ViewFrame : public wxPanel {
public:
    enum { ID_COMBO = 6004 };

    ViewFrame(wxWindow* parent, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              const wxString& name = "ViewFrame");

    wxComboBox* combo = nullptr;
    std::int32_t editedLaneId = -1;
    PolygonEditor editor;

    int FillCameraCombo();
    // The lane-changed broadcast: drops a drawing and takes the event's int as the lane.
    void SelectLane(wxCommandEvent& event);
    // Draws the whole client area (w x h): picture, black margins and the polygon overlay.
    void Render(wxDC& dc, int width, int height);

    // Combo box at the top, the full width, 20 pixels high.
    static wxRect ComboRect(int width, int height);

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnCombo(wxCommandEvent& event);
    void OnMouse(wxMouseEvent& event);
    void ApplyPolygon(const ShapeList& points);
};
