#pragma once
// The live picture of the trigger's settings dialog: the newest lane crop sampled by the
// grab thread, fitted to the window, with the motion value and threshold, the detection
// area's outline and, for a traffic-light trigger, its three lamps. The user draws a new
// detection area on it with four clicks.
#include <functional>
#include <mutex>

#include <wx/window.h>

#include "AreaDrawing.h"
#include "PictureFit.h"
#include "PinStateScan.h"
#include "TriggerRecord.h"

namespace trigger {

class ViewFrame;

// What a trigger plug-in draws its own way.
struct ViewStyle {
    bool lamps = false;   // draw the traffic-light lamps
    // The outline colour of a defined area while none is drawn; called under the area lock.
    std::function<wxColour(ViewFrame& view)> idleOutline;
};

class ViewFrame : public wxWindow {
public:
    ViewFrame(wxWindow* parent, TriggerRecord& record, ViewStyle style, const wxString& name);

    // The lamps, as the dialog's pin-state answer gives them; the caller repaints.
    void SetLamps(const PinLamps& lamps);
    PinLamps Lamps();

    // Where the last paint showed the picture (all 0 before the first picture).
    PictureRect shown() const { return shown_; }
    bool drawing() const { return drawing_.drawing(); }
    // A drawing in progress is given up (the dialog is closing).
    void CancelDrawing() { drawing_.Cancel(); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void DrawBand(wxDC& dc, int width);
    void DrawArea(wxDC& dc);
    void DrawLamps(wxDC& dc);

    TriggerRecord& record_;
    ViewStyle style_;
    AreaDrawing drawing_;
    PictureRect shown_;
    std::mutex lampLock_;
    PinLamps lamps_{1, 0, 0};
};

}  // namespace trigger
