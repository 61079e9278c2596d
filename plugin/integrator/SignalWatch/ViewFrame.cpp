/*
 * Paints the tracker's preview picture scaled into the window, with the lamps and the crossing
 * snapshot over it, and turns mouse input into a stop line. Press, drag and release take editState
 * from 0 through 1 to 2; pointer motion then picks the side, and the next press asks whether to
 * hand the line to the tracker. Each paint that shows a picture records its place in fit, and the
 * press handler uses that fit to test and convert window points.
 */
#include "ViewFrame.h"

#include <cstring>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include "TransitTracker.h"

namespace signalwatch {

wxBEGIN_EVENT_TABLE(ViewFrame, wxWindow)
    EVT_PAINT(ViewFrame::OnPaint)
    EVT_SIZE(ViewFrame::OnSize)
    EVT_MOTION(ViewFrame::OnMotion)
    EVT_LEFT_DOWN(ViewFrame::OnLeftDown)
    EVT_LEFT_UP(ViewFrame::OnLeftUp)
wxEND_EVENT_TABLE()

namespace {

// Expects 8-bit, three-channel RGB. Rows are copied one by one because a cv::Mat may pad its rows,
// while wxImage holds them packed at three bytes a pixel.
wxImage ToWxImage(const cv::Mat& rgb)
{
    wxImage image(rgb.cols, rgb.rows, false);
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(image.GetData() + static_cast<size_t>(y) * rgb.cols * 3, rgb.ptr(y), static_cast<size_t>(rgb.cols) * 3);
    return image;
}

wxPoint ToWx(const cv::Point& p) { return wxPoint(p.x, p.y); }
cv::Point ToCv(const wxPoint& p) { return cv::Point(p.x, p.y); }

}  // namespace

ViewFrame::ViewFrame(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long, const wxString& name)
{
    // Painted in full by the paint handler, through a buffer.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The caller's style argument is not used; the window is always borderless.
    Create(parent, id, pos, size, wxBORDER_NONE, name);
}

ViewFrame::~ViewFrame() = default;

int ViewFrame::SetLights(int r, int y, int g)
{
    if (!tracker || tracker->settings.redPin < 0) return 0;
    {
        // The three lamps change under one lock, so a paint cannot show half of an update.
        std::lock_guard<std::mutex> lock(lightLock);
        red = r, yellow = y, green = g;
    }
    Refresh(false);
    return 0;
}

void ViewFrame::Lights(int& r, int& y, int& g)
{
    std::lock_guard<std::mutex> lock(lightLock);
    r = red, y = yellow, g = green;
}

void ViewFrame::OnSize(wxSizeEvent&) { Refresh(false); }

void ViewFrame::OnPaint(wxPaintEvent& event)
{
    // Created before any return, since a paint handler has to construct its paint DC even when it
    // draws nothing.
    wxBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const int w = client.x, h = client.y;
    cv::Mat image, shot;
    const TransitTracker::PreviewState state =
        tracker ? tracker->ComposePreview(tracker->TickClock().Tick(), image, shot) : TransitTracker::PreviewState::None;
    if (state == TransitTracker::PreviewState::TooSmall) return;
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(0, 0, w, h);
    if (state == TransitTracker::PreviewState::None) return;

    const PreviewFit f = FitPreview(w, h, image.cols, image.rows);
    if (f.width <= 0 || f.height <= 0) return;
    // Stored only once the picture has a real size, so an empty fit never replaces a usable one.
    fit = f;
    dc.DrawBitmap(wxBitmap(ToWxImage(image).Scale(f.width, f.height, wxIMAGE_QUALITY_NORMAL)), f.left, f.top);

    if (!shot.empty() && f.snapshotWidth > 0 && f.snapshotHeight > 0) {
        const int sw = f.snapshotWidth, sh = f.snapshotHeight;
        const int top = h - sh;
        dc.DrawBitmap(wxBitmap(ToWxImage(shot).Scale(sw, sh, wxIMAGE_QUALITY_NORMAL)), 0, top);
        // The frame is inset by its two-pixel pen. With h = 480, sh = 90 and sw = 160 it runs from
        // y = 390 to 478 and from x = 0 to 158.
        dc.SetPen(wxPen(wxColour(255, 0, 0), 2, wxPENSTYLE_SOLID));
        dc.DrawLine(0, top, sw - 2, top);
        dc.DrawLine(sw - 2, top, sw - 2, top + sh - 2);
        dc.DrawLine(sw - 2, top + sh - 2, 0, top + sh - 2);
        dc.DrawLine(0, top + sh - 2, 0, top);
    }

    // start and end are window pixels, drawn without scaling.
    if (editState == 1 || editState == 2) {
        dc.SetPen(wxPen(wxColour(0, 200, 200), 2, wxPENSTYLE_SOLID));
        dc.DrawLine(start, end);
    }
    if (editState == 2) {
        Segment plus, minus, tick;
        GuideLines(ToCv(start), ToCv(end), plus, minus);
        dc.SetPen(wxPen(wxColour(150, 150, 150), 1, wxPENSTYLE_SOLID));
        dc.DrawLine(ToWx(plus.a), ToWx(plus.b));
        dc.DrawLine(ToWx(minus.a), ToWx(minus.b));
        if (SideTick(ToCv(start), ToCv(end), side, 4, tick)) {
            dc.SetPen(wxPen(wxColour(200, 200, 0), 2, wxPENSTYLE_SOLID));
            dc.DrawLine(ToWx(tick.a), ToWx(tick.b));
        }
    }

    int r, y, g;
    Lights(r, y, g);
    // The 28-pixel housing ends 2 pixels inside the picture's right edge: for left 0 and width 640
    // it spans 610 to 638. Lamp centres are 26 apart with radius 12.
    const int lx = f.left + f.width - 30, ly = f.top + 10;
    dc.SetPen(wxPen(wxColour(80, 80, 80), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(lx, ly, 28, 80);
    dc.SetPen(wxPen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(r ? wxColour(250, 50, 50) : wxColour(50, 0, 0)));
    dc.DrawCircle(lx + 14, ly + 14, 12);
    dc.SetBrush(wxBrush(y ? wxColour(255, 200, 100) : wxColour(0, 50, 50)));
    dc.DrawCircle(lx + 14, ly + 40, 12);
    dc.SetBrush(wxBrush(g ? wxColour(50, 250, 50) : wxColour(0, 50, 0)));
    dc.DrawCircle(lx + 14, ly + 66, 12);
    event.Skip();
}

void ViewFrame::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    // Here a press anywhere in the window brings up the question, and any answer but yes discards
    // the line.
    if (editState == 2) {
        const int answer = wxMessageBox("Add stop line?", "Warning", wxYES_NO, nullptr);
        if (answer == wxYES && tracker) {
            // The tracker's line is in image pixels, so both ends go back through the last painted
            // fit.
            const cv::Point a = WindowToImage(fit, ToCv(start)), b = WindowToImage(fit, ToCv(end));
            StopLine line;
            line.defined = 1;
            line.x0 = a.x, line.y0 = a.y, line.x1 = b.x, line.y1 = b.y;
            line.direction = side;
            tracker->SetStopLine(line);
        }
        editState = 0;
    } else if (InsideImage(fit, ToCv(p))) {
        start = end = p;
        editState = 1;
    }
    event.Skip();
}

void ViewFrame::OnMotion(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    if (editState == 1) end = p;
    else if (editState == 2) side = SideFromPointer(ToCv(start), ToCv(end), ToCv(p));
}

void ViewFrame::OnLeftUp(wxMouseEvent& event)
{
    // A release with no drag under way, such as one following the confirming press, changes
    // nothing.
    if (editState != 1) return;
    end = event.GetPosition();
    // Every new line starts from this side; it stays 2 unless the pointer moves before the
    // confirming press.
    side = 2;
    editState = 2;
    event.Skip();
}

}  // namespace signalwatch
