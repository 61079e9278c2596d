/*
 * Builds three columns, each a grid or list with a button beneath it, and keeps them in thirds of
 * the pane's width. Size events lead to ApplyLayout, which waits until the constructor has created
 * every control. Buttons, list selections and the close event all end in the same call that renews
 * the activity time.
 */
#include "LaneDlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "GridValues.h"
#include "PaneLayout.h"
#include "Project.h"
#include "TextFit.h"

LaneDlg::LaneDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    BuildPropertyGrid();
    BuildLaneList();
    addButton = new wxButton(this, ID_ADD, _("Add ROI"));
    removeButton = new wxButton(this, ID_REMOVE, _("Remove ROI"));
    UseGridAsForm(grid, {addButton}, PromptTell(this));
    Bind(wxEVT_SIZE, &LaneDlg::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &LaneDlg::OnClose, this);
    // OnActivity takes the base wxEvent, so one handler can serve button and list events alike.
    for (int button : {ID_ADD, ID_REMOVE, ID_REMOVE_BOX}) Bind(wxEVT_BUTTON, &LaneDlg::OnActivity, this, button);
    laneList->Bind(wxEVT_LIST_ITEM_SELECTED, &LaneDlg::OnActivity, this);
    boxList->Bind(wxEVT_LIST_ITEM_SELECTED, &LaneDlg::OnActivity, this);
    // This can raise a size event at once; ApplyLayout ignores it while built_ is still false, and
    // the explicit call below does the first layout.
    SetSize(600, 250);
    // Controls are laid out only once all of them exist.
    built_ = true;
    ApplyLayout();
}

// Also creates the box list and its button, so ApplyLayout depends on this method as well as on
// BuildLaneList.
void LaneDlg::BuildPropertyGrid()
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    grid->DedicateKey(WXK_RETURN);
    grid->Append(new wxPropertyCategory(_("New ROI"), "ROI"));
    grid->Append(new wxStringProperty(_("ROI Name"), "ROI Name", wxString()));
    grid->Append(new wxIntProperty(_("ID"), "ID", 1));
    boxList = new wxListCtrl(this, ID_BOX_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    int column = 0;
    for (const char* heading : {"ROI", "X1 (%)", "Y1 (%)", "X2 (%)", "Y2 (%)"})
        boxList->InsertColumn(column++, heading, wxLIST_FORMAT_LEFT);
    removeBoxButton = new wxButton(this, ID_REMOVE_BOX, "Remove ROI");
}

void LaneDlg::BuildLaneList()
{
    laneList = new wxListCtrl(this, ID_LANE_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    int column = 0;
    for (const char* heading : {"ROI ID", "ROI Name", "Video Source", "Lane", "Trigger"})
        laneList->InsertColumn(column++, wxGetTranslation(heading), wxLIST_FORMAT_LEFT);
}

// For 600 by 250, t is 200: the columns start at 0, 200 and 400 with widths of 195, 195 and 199,
// the upper controls are 228 high, and the buttons sit at 229 with a height of 20.
LaneDlg::Rects LaneDlg::LayoutRects(int w, int h)
{
    const int t = w / 3;
    Rects r;
    r.grid = LayoutRect(0, 0, t - 5, h - 22);
    r.add = LayoutRect(0, h - 21, t - 5, 20);
    r.laneList = LayoutRect(t, 0, t - 5, h - 22);
    r.remove = LayoutRect(t, h - 21, t - 5, 20);
    // Multiplying before dividing keeps the start near the true two thirds: at a width of 602 it
    // is 401, where 2 * t would give 400.
    r.boxList = LayoutRect(2 * w / 3, 0, t - 1, h - 22);
    r.removeBox = LayoutRect(2 * w / 3, h - 21, t - 1, 20);
    return r;
}

void LaneDlg::ApplyLayout()
{
    if (!built_) return;
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y);
    PlaceScrolled(grid, r.grid);
    addButton->SetSize(r.add);
    PlaceScrolled(laneList, r.laneList);
    removeButton->SetSize(r.remove);
    PlaceScrolled(boxList, r.boxList);
    removeBoxButton->SetSize(r.removeBox);
}

void LaneDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    // Skipping lets the base class handle the size event too.
    event.Skip();
}

void LaneDlg::OnClose(wxCloseEvent&) { TheProject.TouchActivity(); }

void LaneDlg::OnActivity(wxEvent&) { TheProject.TouchActivity(); }
