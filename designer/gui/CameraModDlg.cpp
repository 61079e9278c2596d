/*
 * Edits one camera's streaming values in the property grid of a dialog. The constructor fills the
 * rows from the camera record, which it holds by reference, so the record must outlive the dialog.
 * Nothing is written back until OnButton has read the rows, put them through StreamRowsProblem and
 * looked for another camera on the same port. A refusal logs a warning and leaves the dialog open
 * with what was typed.
 */
#include "CameraModDlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "CameraStreamRows.h"
#include "GridValues.h"
#include "PaneLayout.h"
#include "Project.h"
#include "TextFit.h"

CameraModDlg::CameraModDlg(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size,
                           Camera& cam)
    : wxDialog(parent, wxID_ANY, _("Add ROI"), pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER,
               name),
      camera(cam)
{
    CreateGrid();
    updateButton = new wxButton(this, ID_UPDATE, _("Update Camera"));
    exitButton = new wxButton(this, ID_EXIT, _("Exit"));
    UseGridAsForm(grid, {updateButton}, PromptTell(this));
    Bind(wxEVT_SIZE, &CameraModDlg::OnSize, this);
    Bind(wxEVT_BUTTON, &CameraModDlg::OnButton, this, ID_UPDATE);
    Bind(wxEVT_BUTTON, &CameraModDlg::OnButton, this, ID_EXIT);
    ApplyLayout();
}

CameraModDlg::Rects CameraModDlg::LayoutRects(int w, int h)
{
    // With h = 300 the grid takes 0 to 254, the update button 255 to 277 and the exit button 277
    // to 299.
    Rects r;
    r.grid = LayoutRect(0, 0, w, h - 46);
    r.update = LayoutRect(0, h - 45, w, 22);
    r.exit = LayoutRect(0, h - 23, w, 22);
    return r;
}

void CameraModDlg::CreateGrid()
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    // Dedicated keys go to the grid and not to the open cell editor; without this the editor could
    // take Enter before the action below.
    grid->DedicateKey(WXK_RETURN);
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    StreamRowValues v;
    v.port = camera.port;
    v.autoDiscovery = camera.AutoDiscovery;
    v.fps = camera.FPS;
    // The record holds bits per second, the row Kb/s: 1024000 is shown as 1024.
    v.bitrateKbps = camera.bitrate / 1000;
    v.frameDim = camera.FrameDim;
    AppendStreamRows(grid, v, _("Autodiscovery"));
}

void CameraModDlg::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y);
    PlaceScrolled(grid, r.grid);
    updateButton->SetSize(r.update);
    exitButton->SetSize(r.exit);
}

void CameraModDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

void CameraModDlg::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == ID_EXIT) {
        if (IsModal()) EndModal(0);
        return;
    }
    const StreamRowValues v = ReadStreamRows(grid);
    const wxString problem = StreamRowsProblem(v);
    if (!problem.empty()) {
        wxLogWarning("%s", problem);
        wxLog::FlushActive();
        return;
    }
    if (v.port > 0) {
        for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) {
            const Camera& other = TheProject.cameras[i];
            // The camera is told from the others by its name, so keeping its own port is no clash.
            // Ports -1 and 0 skip this search and may be shared.
            if (other.name != camera.name && other.port == v.port) {
                wxLogWarning(_("Streaming Port already assigned"));
                wxLog::FlushActive();
                return;
            }
        }
    }
    StoreStreamValues(camera, v);
    if (IsModal()) EndModal(1);
}
