/*
 * Paints the newest camera picture scaled into the panel and lays a lane's polygon over it. Mouse
 * events go to the polygon editor, which needs the picture's place in the window; each successful
 * paint hands it over, so drawing follows what was last shown. A closed polygon is checked,
 * written into the lane and announced to the main frame. The picture ring, the viewed camera and
 * the lanes are shared with other code, each under its own mutex. No two of these are held at once
 * here, and none during drawing or a message box.
 */
#include "ViewFrame.h"

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/intl.h>

#include "PaneEvents.h"
#include "PaneLayout.h"
#include "PipelineClock.h"
#include "Project.h"
#include "UiPrompts.h"

namespace {
const wxColour kPointColour(0, 255, 0);
const wxColour kEdgeColour(0, 200, 0);
const int kPointRadius = 5;

// Needs the editor's area to be set already, because ToWindow maps the points with it. Four points
// give three edges, and a fourth back to the first when closed.
void DrawPolygon(wxDC& dc, const PolygonEditor& editor, const ShapeList& points, bool closed)
{
    std::vector<wxPoint> w;
    for (const ShapePoint& p : points) {
        int x = 0, y = 0;
        editor.ToWindow(p, x, y);
        w.emplace_back(x, y);
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(kPointColour, 2));
    for (const wxPoint& p : w) {
        dc.DrawPoint(p);
        dc.DrawCircle(p, kPointRadius);
    }
    if (w.size() < 2) return;
    dc.SetPen(wxPen(kEdgeColour, 2));
    // Written as i + 1 < size so that the unsigned subtraction size - 1 is not needed.
    for (size_t i = 0; i + 1 < w.size(); ++i) dc.DrawLine(w[i], w[i + 1]);
    if (closed) dc.DrawLine(w.back(), w.front());
}
}

ViewFrame::ViewFrame(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    // The panel paints its whole area itself; without this style wx could clear the background
    // first and make it flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    combo = new wxComboBox(this, ID_COMBO, _("None"), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                           wxDefaultValidator, "comboBox");
    FillCameraCombo();
    Bind(wxEVT_PAINT, &ViewFrame::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &ViewFrame::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &ViewFrame::OnSize, this);
    Bind(wxEVT_COMBOBOX, &ViewFrame::OnCombo, this, ID_COMBO);
    Bind(wxEVT_LEFT_DOWN, &ViewFrame::OnMouse, this);
    // A quick second click comes as a double click alone: it is a point like any other.
    Bind(wxEVT_LEFT_DCLICK, &ViewFrame::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &ViewFrame::OnMouse, this);
    Bind(wxEVT_MOTION, &ViewFrame::OnMouse, this);
    const wxSize c = GetClientSize();
    combo->SetSize(ComboRect(c.x, c.y));
}

wxRect ViewFrame::ComboRect(int width, int) { return LayoutRect(0, 0, width, 20); }

int ViewFrame::FillCameraCombo()
{
    combo->Clear();
    // "None" takes entry 0, so the cameras start at entry 1; OnCombo relies on this.
    combo->Append(_("None"));
    for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) combo->Append(TheProject.cameras[i].name);
    combo->SetValue(_("None"));
    return 0;
}

void ViewFrame::SelectLane(wxCommandEvent& event)
{
    TheProject.TouchActivity();
    // Points begun for the previous lane must not end up in the newly selected one.
    editor.Drop();
    editedLaneId = event.GetInt();
    Refresh(false);
}

void ViewFrame::Render(wxDC& dc, int w, int h)
{
    if (w <= 0) return;
    cv::Mat picture;
    {
        // Only the header is copied under the lock: the grab thread puts a new picture into
        // a slot, it never writes into one that is shown.
        wxMutexLocker l(TheProject.viewRingMutex);
        // The newest picture lies one slot before the index. Index 2 gives slot 1; index 0 gives
        // -1, which wraps to slot 2.
        int k = TheProject.cameraViewIndex - 1;
        if (k < 0 || k > 2) k = 2;
        picture = TheProject.cameraViewRing[k];
    }
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 3));
    dc.DrawRectangle(0, 0, w, h);
    PictureRect f;
    // Without a usable picture the view stays black and no polygon is drawn.
    if (picture.empty() || picture.type() != CV_8UC3 || !FitViewPicture(picture.cols, picture.rows, w, h, f)) return;

    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(f.width, f.height), 0, 0, cv::INTER_AREA);
    // The pixels are left uninitialised (false) because the loop below fills each row.
    wxImage image(f.width, f.height, false);
    // Copied by row: wxImage rows are packed, so row y starts at byte y * width * 3, while a
    // cv::Mat may have padding between its rows.
    for (int y = 0; y < f.height; ++y)
        std::memcpy(image.GetData() + static_cast<size_t>(y) * f.width * 3, scaled.ptr(y),
                    static_cast<size_t>(f.width) * 3);
    dc.DrawBitmap(wxBitmap(image), f.left, f.top);
    // Must come before DrawPolygon, which would otherwise place the points by the area of an
    // earlier paint.
    editor.SetArea(f);

    // While a new polygon is being drawn, the lane's stored one is hidden.
    if (editor.GetState() == PolygonEditor::State::Drawing) {
        DrawPolygon(dc, editor, editor.Points(), false);
        return;
    }
    // A copy, so that the lock is released before the drawing; an unknown lane leaves it empty.
    ShapeList shape;
    {
        wxMutexLocker l(LanesMutex);
        if (const Lane* lane = TheProject.GetLaneById(editedLaneId)) shape = lane->shape;
    }
    if (shape.size() >= 3) DrawPolygon(dc, editor, shape, true);
}

void ViewFrame::OnPaint(wxPaintEvent&)
{
    // Draws into a bitmap and copies it to the window when it goes out of scope.
    wxBufferedPaintDC dc(this);
    const wxSize c = GetClientSize();
    Render(dc, c.x, c.y);
}

void ViewFrame::OnEraseBackground(wxEraseEvent&) {}

void ViewFrame::OnSize(wxSizeEvent& event)
{
    (void)event;
    const wxSize c = GetClientSize();
    combo->SetSize(ComboRect(c.x, c.y));
    Refresh(false);
}

void ViewFrame::OnCombo(wxCommandEvent&)
{
    TheProject.TouchActivity();
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        TheProject.viewRequestTick = PipelineClock().Tick();
    }
    const int at = combo->GetSelection();
    // Entry 0 and "no selection" (-1) both mean no camera, stored as -1.
    const std::int32_t id = at > 0 ? TheProject.GetCameraIdByName(combo->GetString(at)) : -1;
    {
        wxMutexLocker l(SelectionMutex);
        TheProject.viewedCameraId = id;
    }
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        // Empties the slots so that the previous camera's picture is not shown for the new choice;
        // Render paints black until another arrives.
        for (cv::Mat& m : TheProject.cameraViewRing) m.release();
    }
    Refresh(false);
}

void ViewFrame::OnMouse(wxMouseEvent& event)
{
    TheProject.TouchActivity();
    const wxPoint p = event.GetPosition();
    PolygonEditor::Result r = PolygonEditor::Result::None;
    if (event.GetEventType() == wxEVT_LEFT_DOWN || event.GetEventType() == wxEVT_LEFT_DCLICK)
        r = editor.LeftDown(p.x, p.y);
    else
        r = editor.Move(p.x, p.y);
    if (r == PolygonEditor::Result::Closed) ApplyPolygon(editor.Points());
    if (r != PolygonEditor::Result::None) Refresh(false);
    // Lets wx go on with its default handling of the click.
    event.Skip();
}

void ViewFrame::ApplyPolygon(const ShapeList& points)
{
    if (!PolygonEditor::Applicable(points)) {
        // A point or a line would leave the lane with a box nothing can be read in.
        Prompts().Message(_("The polygon was not applied: a lane needs at least three points around an area."),
                          _("Warning"), wxOK | wxICON_WARNING, this);
        return;
    }
    ShapeBox box;
    GetShapeBoundingBox(points, box);
    bool applied = false;
    {
        wxMutexLocker l(LanesMutex);
        // Looked up again under the lock, since the lane may be gone by the time the polygon is
        // closed; then nothing is written or announced.
        if (Lane* lane = TheProject.GetLaneById(editedLaneId)) {
            lane->X1 = box.x1;
            lane->Y1 = box.y1;
            lane->X2 = box.x2;
            lane->Y2 = box.y2;
            // Box and shape change under one lock, so a reader holding it never sees the new box
            // with the old shape.
            AssignShape(lane->shape, points);
            applied = true;
        }
    }
    if (applied) PostToMainFrame(EVT_BROADCAST_ROI_UPDATE, 1);
}
