/*
 * Paints the most recent lane result picture with its plate reads marked, fitted to the pane. A
 * new-frame message only asks for a repaint; OnPaint then has Render compose the whole pane, and
 * DrawShownSlot copies one ring slot under LaneResultMutex and draws on the scaled copy. The combo
 * box sets the project's shown lane id, which is guarded by SelectionMutex and read again at each
 * paint.
 */
#include "LaneLPRResult.h"

#include <opencv2/imgproc.hpp>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>

#include "LaneResultGeometry.h"
#include "MessageIds.h"
#include "Project.h"
#include "platform/Tick.h"

namespace {
const int kComboId = 6005;
const int kEntries = 10;
const wxColour kRed(205, 0, 0);

// One ring slot, copied so that scaling and drawing run without the lock.
struct SlotCopy {
    cv::Mat picture;
    wxString plates[kEntries];
    cv::Rect boxes[kEntries];
    int used[kEntries] = {};
    int scores[kEntries] = {};
};

// Choosing a lane and moving the mouse over the pane both come here, so either one renews the
// request tick as well as the activity time.
void StampViewRequest()
{
    TheProject.TouchActivity();
    wxMutexLocker l(TheProject.viewRingMutex);
    TheProject.viewRequestTick = TickCount();
}

void DrawRead(wxDC& dc, const ReadMarks& m, const wxString& text)
{
    dc.SetPen(wxPen(kRed, 3));
    const wxRect& b = m.box;
    dc.DrawLine(b.x, b.y, b.x + b.width, b.y);
    dc.DrawLine(b.x + b.width, b.y, b.x + b.width, b.y + b.height);
    dc.DrawLine(b.x + b.width, b.y + b.height, b.x, b.y + b.height);
    dc.DrawLine(b.x, b.y + b.height, b.x, b.y);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(m.label);
    wxFont font(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    dc.SetFont(font);
    // The text is measured at 14 points as a reference for LabelPointSize, then measured again at
    // the chosen size, because centring needs the final extent.
    const wxSize at14 = dc.GetTextExtent(text);
    font.SetPointSize(LabelPointSize(m.label.GetSize(), at14));
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(text);
    dc.SetTextForeground(*wxWHITE);
    // Half the spare room goes on each side: a text 60 wide in a label 100 wide starts 20 pixels
    // in.
    dc.DrawText(text, m.label.x + (m.label.width - extent.x) / 2, m.label.y + (m.label.height - extent.y) / 2);
}
}

LaneLPRResult::LaneLPRResult(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    // wxAutoBufferedPaintDC needs this style, and it keeps the background from being erased before
    // each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    combo = new wxComboBox(this, kComboId, _("None"), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                           wxDefaultValidator, "comboBox");
    FillLaneCombo();
    combo->Bind(wxEVT_COMBOBOX, &LaneLPRResult::OnComboSelected, this);
    Bind(wxEVT_PAINT, &LaneLPRResult::OnPaint, this);
    Bind(wxEVT_SIZE, &LaneLPRResult::OnSize, this);
    Bind(wxEVT_MOTION, &LaneLPRResult::OnMotion, this);
    Bind(wxEVT_CLOSE_WINDOW, &LaneLPRResult::OnCloseRequest, this);
    Bind(DORV_EVT_MESSAGE, &LaneLPRResult::OnNewFrame, this, ID_NEW_FRAME);
}

int LaneLPRResult::FillLaneCombo()
{
    combo->Clear();
    combo->Append(_("None"));
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) combo->Append(TheProject.lanes[i].name);
    // The id is copied out so that the lane lookup runs without the lock.
    std::int32_t shown;
    {
        wxMutexLocker l(SelectionMutex);
        shown = TheProject.shownLaneId;
    }
    const Lane* lane = TheProject.GetLaneById(shown);
    combo->SetValue(lane ? lane->name : _("None"));
    return 0;
}

void LaneLPRResult::OnComboSelected(wxCommandEvent&)
{
    StampViewRequest();
    const std::int32_t id = TheProject.GetLaneIdByName(combo->GetValue());
    // Taken after the name lookup, so the lock covers just the assignment.
    wxMutexLocker l(SelectionMutex);
    TheProject.shownLaneId = id;
}

void LaneLPRResult::OnMotion(wxMouseEvent& event)
{
    StampViewRequest();
    event.Skip();
}

void LaneLPRResult::OnCloseRequest(wxCloseEvent& event)
{
    TheProject.TouchActivity();
    // The veto keeps the pane open whenever the close request allows one.
    if (event.CanVeto()) event.Veto();
}

void LaneLPRResult::OnNewFrame(wxThreadEvent&) { Refresh(false); }

void LaneLPRResult::OnSize(wxSizeEvent& event)
{
    int w, h;
    GetClientSize(&w, &h);
    combo->SetSize(0, 0, std::max(w, 0), kLaneComboHeight);
    Refresh(false);
    event.Skip();
}

wxBitmap LaneLPRResult::Render(int w, int h)
{
    // A bitmap needs at least one pixel each way, so a pane squeezed to nothing still yields a
    // valid one to draw.
    wxBitmap bitmap(std::max(w, 1), std::max(h, 1), 24);
    wxRect fit;
    const wxBitmap drawn = DrawShownSlot(w, h, fit);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (drawn.IsOk()) dc.DrawBitmap(drawn, fit.x, fit.y);
    // The bitmap has to be released from the DC before it is returned and drawn elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Returns an invalid bitmap when there is nothing to show: no lane chosen, no height, an empty or
// non 8-bit three-channel picture, or an empty fit. Render then leaves the pane black. On success
// fit tells the caller where the bitmap belongs.
wxBitmap LaneLPRResult::DrawShownSlot(int w, int h, wxRect& fit)
{
    std::int32_t shown;
    {
        wxMutexLocker l(SelectionMutex);
        shown = TheProject.shownLaneId;
    }
    if (shown < 0 || h <= 0) return wxBitmap();
    SlotCopy slot;
    {
        wxMutexLocker l(LaneResultMutex);
        // Takes the slot before laneResultIndex in the ring of three: index 2 gives slot 1, and
        // index 0 gives -1, which wraps to 2.
        int s = TheProject.laneResultIndex - 1;
        if (s < 0 || s > 2) s = 2;
        const cv::Mat& picture = TheProject.laneResultRing[s];
        if (picture.empty() || picture.type() != CV_8UC3) return wxBitmap();
        // Assigning a cv::Mat shares its pixels, so a clone is needed to stay independent of the
        // ring once the lock is gone.
        slot.picture = picture.clone();
        for (int i = 0; i < kEntries; ++i) {
            slot.plates[i] = TheProject.laneResultPlates[s][i];
            slot.boxes[i] = TheProject.laneResultBoxes[s][i];
            slot.used[i] = TheProject.laneResultUsed[s][i];
            slot.scores[i] = TheProject.laneResultHeights[s][i];
        }
    }
    const int pw = slot.picture.cols, ph = slot.picture.rows;
    fit = FitLaneResult(pw, ph, w, h);
    if (fit.IsEmpty()) return wxBitmap();
    cv::Mat scaled;
    cv::resize(slot.picture, scaled, cv::Size(fit.width, fit.height), 0, 0, cv::INTER_AREA);
    // wxImage reads the rows as one block without padding, so a matrix with gaps between rows is
    // packed first.
    if (!scaled.isContinuous()) scaled = scaled.clone();
    // The flag true leaves the pixel buffer with the cv::Mat, so wxImage does not free it; Copy
    // gives the image pixels of its own.
    wxBitmap drawn(wxImage(fit.width, fit.height, scaled.data, true).Copy(), 24);
    wxMemoryDC dc(drawn);
    for (int i = 0; i < kEntries; ++i) {
        if (!slot.used[i]) continue;
        const cv::Rect& b = slot.boxes[i];
        // The boxes are in picture coordinates, so both the picture size and the fitted size go in
        // to scale them.
        const ReadMarks m = PlaceReadMarks(wxRect(b.x, b.y, b.width, b.height), pw, ph, fit.width, fit.height);
        DrawRead(dc, m, wxString::Format("%s-%d", slot.plates[i], slot.scores[i]));
    }
    dc.SelectObject(wxNullBitmap);
    return drawn;
}

void LaneLPRResult::OnPaint(wxPaintEvent&)
{
    int w, h;
    GetClientSize(&w, &h);
    wxAutoBufferedPaintDC dc(this);
    dc.DrawBitmap(Render(w, h), 0, 0);
}
