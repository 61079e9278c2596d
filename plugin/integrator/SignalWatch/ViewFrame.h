#pragma once
// The settings dialog's live preview: the sampled lane image with its plate boxes, tracks,
// stop line and, for a second, the crossing snapshot, under a three-lamp traffic light.
// The installer draws the stop line on it with the mouse and picks the enforced side.
#include <mutex>

#include <wx/window.h>

#include "PreviewGeometry.h"

namespace signalwatch {

class TransitTracker;

class ViewFrame : public wxWindow {
public:
    ViewFrame(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "name");
    ~ViewFrame() override;

    void SetTracker(TransitTracker* t) { tracker = t; }
    // Lamps lit when nonzero; ignored while no red pin is configured. Always 0.
    int SetLights(int red, int yellow, int green);

    // For the dialog's tests.
    int EditState() const { return editState; }
    int Side() const { return side; }
    const PreviewFit& LastFit() const { return fit; }
    void Lights(int& r, int& y, int& g);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxPoint start, end;
    PreviewFit fit;           // where the last paint put the image; empty until one was shown
    int editState = 0;        // 0 idle, 1 dragging a line, 2 choosing its side
    int side = 2;
    TransitTracker* tracker = nullptr;
    std::mutex lightLock;
    int red = 1, yellow = 0, green = 0;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace signalwatch
