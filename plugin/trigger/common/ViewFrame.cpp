/*
 * Paints the record's newest crop with the motion text, the detection area and the lamps over it,
 * and turns mouse input into area points. OnPaint stores in shown_ where the picture lies, and the
 * mouse handlers use the same rectangle to convert positions back to per mille. Points are read
 * and changed under the area lock, the crop is copied under the image lock, and the lamps have a
 * lock of their own. Handlers change the state and then ask for a repaint; the drawing itself is
 * done from OnPaint.
 */
#include "ViewFrame.h"

#include <cstring>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include "ViewGeometry.h"

namespace trigger {

namespace {
const wxColour kBlack(0, 0, 0);
const wxColour kSegment(150, 150, 150);
const wxColour kClosingMotion(50, 50, 250);
const wxColour kGreen(50, 250, 50);
// Height in pixels of the strip at the top in which the motion text is centred.
constexpr int kBand = 25;
}  // namespace

ViewFrame::ViewFrame(wxWindow* parent, TriggerRecord& record, ViewStyle style, const wxString& name)
    : record_(record), style_(std::move(style))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);   // before Create: every pixel is painted here
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, name);
    Bind(wxEVT_PAINT, &ViewFrame::OnPaint, this);
    Bind(wxEVT_SIZE, &ViewFrame::OnSize, this);
    Bind(wxEVT_MOTION, &ViewFrame::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &ViewFrame::OnLeftUp, this);
}

// Only stores the lamps; they show at the next repaint, which the caller has to bring about.
void ViewFrame::SetLamps(const PinLamps& lamps)
{
    std::lock_guard<std::mutex> lock(lampLock_);
    lamps_ = lamps;
}

PinLamps ViewFrame::Lamps()
{
    std::lock_guard<std::mutex> lock(lampLock_);
    return lamps_;
}

void ViewFrame::OnSize(wxSizeEvent& event)
{
    Refresh(false);
    event.Skip();
}

void ViewFrame::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(kBlack));
    dc.Clear();

    wxImage picture;
    {
        // Held just for the copy, so that scaling and drawing do not keep the measurement waiting.
        std::lock_guard<std::mutex> image(record_.imageLock);
        const cv::Mat& crop = record_.viewCrop;
        // Other types would not fit the copy of three bytes per pixel below. Returning here leaves
        // a black window and the former shown_.
        if (crop.empty() || crop.type() != CV_8UC3 || crop.cols < kSmallestShownCrop || crop.rows < kSmallestShownCrop)
            return;
        picture.Create(crop.cols, crop.rows, false);
        unsigned char* out = picture.GetData();
        // Copied row by row, since the rows of a Mat may lie apart in memory while wxImage has
        // them packed: at 320 columns row 2 starts at byte 1920.
        for (int y = 0; y < crop.rows; ++y)
            std::memcpy(out + static_cast<size_t>(y) * crop.cols * 3, crop.ptr(y), static_cast<size_t>(crop.cols) * 3);
    }
    shown_ = FitPicture(client.x, client.y, picture.GetWidth(), picture.GetHeight());
    // In a very small window the fitted picture can have no pixels left, and an image cannot be
    // scaled to that.
    if (shown_.width < 1 || shown_.height < 1) return;
    dc.DrawBitmap(wxBitmap(picture.Scale(shown_.width, shown_.height)), shown_.left, shown_.top);
    DrawBand(dc, client.x);
    DrawArea(dc);
    if (style_.lamps) DrawLamps(dc);
}

void ViewFrame::DrawBand(wxDC& dc, int width)
{
    const wxString text = wxString::Format("MOTION: %.1f - TH: %.1f", record_.motionValue.load(), record_.threshold.load());
    wxFont font(wxFontInfo(14).Family(wxFONTFAMILY_SWISS));
    dc.SetFont(font);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text, &w, &h);
    // The text is measured at 14 points to choose a size for the window's width, then again at
    // that size for centring: a height of 15 gives a top of 5.
    font.SetFractionalPointSize(BandFontSize(width, w, h));
    dc.SetFont(font);
    dc.GetTextExtent(text, &w, &h);
    dc.SetTextForeground(wxColour(255, 255, 255));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(text, 0, (kBand - h) / 2);
}

void ViewFrame::DrawArea(wxDC& dc)
{
    // Held until the drawing is done, also while style_.idleOutline is called, so that function
    // must not take the area lock.
    std::lock_guard<std::mutex> area(record_.areaLock);
    const std::vector<AreaPoint>& points = record_.livePoints;
    std::vector<wxPoint> at;
    for (const AreaPoint& p : points) {
        int x = 0, y = 0;
        PerMilleToView(p, shown_, x, y);
        at.emplace_back(x, y);
    }
    const size_t n = at.size();
    if (drawing_.drawing()) {
        dc.SetPen(wxPen(kSegment));
        for (size_t i = 1; i < n; ++i) dc.DrawLine(at[i - 1], at[i]);
        // Two points make a single line; only from the third on is there a closing side to draw.
        if (n > 2) {
            dc.SetPen(wxPen(record_.motionState.load() == 1 ? kClosingMotion : kGreen));
            dc.DrawLine(at[n - 1], at[0]);
        }
        return;
    }
    if (record_.liveAreaDefined.load() == 0 || !style_.idleOutline) return;
    dc.SetPen(wxPen(style_.idleOutline(*this)));
    for (size_t i = 1; i < n; ++i) dc.DrawLine(at[i - 1], at[i]);
    if (n > 2) dc.DrawLine(at[n - 1], at[0]);
}

void ViewFrame::DrawLamps(wxDC& dc)
{
    const PinLamps lamps = Lamps();
    // The box is 28 wide and starts 30 from the picture's right edge, leaving 2 pixels: in a
    // picture 400 wide at left 0 it covers 370 to 398. Lamps of radius 12 sit 26 apart, so 2
    // pixels separate them too.
    const int x0 = shown_.left + shown_.width - 30;
    const int y0 = shown_.top + 10;
    dc.SetPen(wxPen(wxColour(80, 80, 80)));
    dc.SetBrush(wxBrush(kBlack));
    dc.DrawRectangle(x0, y0, 28, 80);
    dc.SetPen(wxPen(kBlack));
    dc.SetBrush(wxBrush(lamps.red != 0 ? wxColour(250, 50, 50) : wxColour(50, 0, 0)));
    dc.DrawCircle(x0 + 14, y0 + 14, 12);
    dc.SetBrush(wxBrush(lamps.yellow != 0 ? wxColour(255, 200, 100) : wxColour(0, 50, 50)));
    dc.DrawCircle(x0 + 14, y0 + 40, 12);
    dc.SetBrush(wxBrush(lamps.green != 0 ? kGreen : wxColour(0, 50, 0)));
    dc.DrawCircle(x0 + 14, y0 + 66, 12);
}

void ViewFrame::OnMotion(wxMouseEvent& event)
{
    if (drawing_.drawing()) {
        const AreaPoint p = ViewToPerMille(event.GetX(), event.GetY(), shown_);
        {
            std::lock_guard<std::mutex> area(record_.areaLock);
            drawing_.Move(p, record_.livePoints);
        }
        Refresh(false);
    }
    event.Skip();
}

void ViewFrame::OnLeftUp(wxMouseEvent& event)
{
    const AreaPoint p = ViewToPerMille(event.GetX(), event.GetY(), shown_);
    if (!drawing_.drawing()) {
        // A new area: the measurement starts afresh and never uses the old images meanwhile.
        std::lock_guard<std::mutex> image(record_.imageLock);
        record_.areaImage.release();
        record_.previousAreaImage.release();
        record_.differenceImage.release();
        // Taken after the image lock, as the record's lock order asks; both are held until the old
        // images are gone, the flag is 0 and the first point is set.
        std::lock_guard<std::mutex> area(record_.areaLock);
        record_.liveAreaDefined = 0;
        drawing_.LeftUp(p, record_.livePoints);
    } else {
        // Kept outside the locked block because the question must be asked without the area lock:
        // a repaint behind the open message runs DrawArea on this thread and would wait for it for
        // ever.
        AreaDrawing::Click click;
        {
            std::lock_guard<std::mutex> area(record_.areaLock);
            click = drawing_.LeftUp(p, record_.livePoints);
        }
        if (click == AreaDrawing::Click::AskToAdd) {
            wxMessageDialog ask(this, "Add detection area?", "Warning", wxYES_NO);
            const bool yes = ask.ShowModal() == wxID_YES;
            std::lock_guard<std::mutex> area(record_.areaLock);
            // The result of Finish becomes the flag, so it decides whether MeasureMotion uses the
            // area from now on.
            record_.liveAreaDefined = drawing_.Finish(yes, record_.livePoints);
        }
    }
    Refresh(false);
    event.Skip();
}

}  // namespace trigger
