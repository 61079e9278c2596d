#pragma once
// The lane result view: for the lane chosen in its combo box, the latest picture that lane's
// recognition thread processed, with a red box and a "plate-score" label for every read.
#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/panel.h>

class wxThreadEvent;

class LaneLPRResult : public wxPanel {
public:
    LaneLPRResult(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name);

    // "None" and every lane name; shows the lane of shownLaneId.
    int FillLaneCombo();
    // The view as painted in a client area of w x h.
    wxBitmap Render(int w, int h);

    wxComboBox* combo = nullptr;

    void OnComboSelected(wxCommandEvent& event);

private:
    // The shown lane's latest picture with its reads, and where it goes; null when none.
    wxBitmap DrawShownSlot(int w, int h, wxRect& fit);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnNewFrame(wxThreadEvent& event);
    void OnCloseRequest(wxCloseEvent& event);
};
