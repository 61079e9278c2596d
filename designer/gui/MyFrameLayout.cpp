// The main window's panes, their layout file and the refresh of every pane's lists.
#include <algorithm>

#include <wx/display.h>
#include <wx/log.h>

#include "BoardDlg.h"
#include "CameraDlg.h"
#include "GestioneLane.h"
#include "IntegratorDlg.h"
#include "LaneDlg.h"
#include "LaneLPRResult.h"
#include "LayoutFile.h"
#include "LPRList.h"
#include "MyFrame.h"
#include "PaneLayout.h"
#include "PaneRoom.h"
#include "ProcessorDlg.h"
#include "TriggerDlg.h"
#include "ViewFrame.h"
#include "Viewer.h"

namespace {
// kTopBottom bars a pane from the left and right docks; kAll leaves every dock open to it.
enum Docks { kAll = 0, kTopBottom = 1 };

// The pane starts hidden, so a caller that wants it on screen chains Show(). Its name doubles as
// the caption and is the key under which a saved perspective finds the pane again: after a rename,
// layouts saved earlier no longer place it.
wxAuiPaneInfo Pane(const char* name, int direction, int dockable, wxSize min, wxSize floating, wxSize best)
{
    wxAuiPaneInfo p;
    p.Name(name).Caption(name).Direction(direction).MinSize(min).FloatingSize(floating).BestSize(best).Hide();
    if (dockable == kTopBottom) p.LeftDockable(false).RightDockable(false);
    return p;
}

// What each pane's layout needs for its texts: the least size keeps its rows of buttons
// apart, the room also shows every grid row and a few list rows.
struct TextRoom {
    wxSize least, room;
};

// Measures the pane's texts at the moment of the call, so a changed font gives new numbers. Both
// sizes share the width; only the heights differ.
TextRoom ItemPaneRoom(wxWindow* pane, int gridPercent, int fixedRows)
{
    const PaneTexts t = MeasurePaneTexts(pane);
    return {wxSize(t.width, fixedRows), wxSize(t.width, PaneHeightFor(t, gridPercent, fixedRows))};
}

// Takes the larger value on each axis by itself: (50, 300) and (200, 22) give (200, 300), which is
// neither input.
wxSize AtLeast(const wxSize& a, const wxSize& b) { return wxSize(std::max(a.x, b.x), std::max(a.y, b.y)); }
}

// Raises sizes and never lowers them, so it can run again after a perspective is loaded. The panes
// must already be with the manager, and the caller has to follow with aui.Update(), as only the
// pane records change here.
void MyFrame::GivePanesTheirTextRoom()
{
    const PaneTexts lanes = MeasurePaneTexts(laneDlg);
    const PaneTexts rois = MeasurePaneTexts(gestioneLane);
    // In the ROI pane the list gets one third, hence 3 * listRows, and the grid with its 42 fixed
    // pixels gets two thirds, hence times 3 / 2. With listRows 60 and gridRows 200 that is
    // max(180, 363), so 363 high.
    const std::pair<wxWindow*, TextRoom> rooms[] = {
        {cameraDlg, ItemPaneRoom(cameraDlg, 35, CameraDlg::kFixedRows)},
        {boardDlg, ItemPaneRoom(boardDlg, 35, kItemPaneFixedRows)},
        {triggerDlg, ItemPaneRoom(triggerDlg, 35, kItemPaneFixedRows)},
        {integratorDlg, ItemPaneRoom(integratorDlg, 35, kItemPaneFixedRows)},
        {processorDlg, ItemPaneRoom(processorDlg, 35, kItemPaneFixedRows)},
        // Three columns over a row of buttons; the list on the upper third over the grid.
        {laneDlg, {wxSize(3 * (lanes.width + 5), 22),
                   wxSize(3 * (lanes.width + 5), std::max(lanes.gridRows, lanes.listRows) + 22)}},
        {gestioneLane, {wxSize(rois.width, 42), wxSize(rois.width, std::max(3 * rois.listRows, (rois.gridRows + 42) * 3 / 2))}},
    };
    for (const auto& [window, r] : rooms) {
        wxAuiPaneInfo& p = aui.GetPane(window);
        // What the pane already has is the floor: a best size of 150 by 150 and a room of 120 by
        // 400 become 150 by 400.
        p.MinSize(AtLeast(p.min_size, r.least)).BestSize(AtLeast(p.best_size, r.room));
        p.FloatingSize(AtLeast(p.floating_size, r.room));
    }
}

// The order counts: the windows exist before the manager takes them, the panes are added before
// their texts are measured, and the default perspective is taken last.
void MyFrame::CreatePanes()
{
    viewFrame = new ViewFrame(this);
    lprList = new LPRList(this, wxDefaultPosition, wxDefaultSize, "LPRList");
    laneDlg = new LaneDlg(this);
    boardDlg = new BoardDlg(this);
    triggerDlg = new TriggerDlg(this);
    cameraDlg = new CameraDlg(this);
    gestioneLane = new GestioneLane(this);
    laneResult = new LaneLPRResult(this, wxDefaultPosition, wxDefaultSize, "LaneLPRResult");
    integratorDlg = new IntegratorDlg(this);
    processorDlg = new ProcessorDlg(this);

    aui.SetManagedWindow(this);
    const wxSize s50(50, 50), s100(100, 100), s150(150, 150), s200(200, 200);
    // Apart from the centre, this is the one pane visible at the start.
    aui.AddPane(viewFrame,
                Pane("Video Source View", wxAUI_DOCK_RIGHT, kAll, s100, wxSize(250, 250), s200).Show());
    aui.AddPane(laneDlg, Pane("Video Sources", wxAUI_DOCK_BOTTOM, kTopBottom, s50, wxSize(250, 250), s150));
    aui.AddPane(boardDlg, Pane("Boards Management", wxAUI_DOCK_LEFT, kAll, s50, wxSize(250, 400), s150));
    aui.AddPane(triggerDlg, Pane("Triggers Management", wxAUI_DOCK_LEFT, kAll, s50, wxSize(250, 400), s150));
    aui.AddPane(cameraDlg, Pane("Video Sources Management", wxAUI_DOCK_LEFT, kAll, s50, wxSize(250, 400), s150));
    aui.AddPane(gestioneLane, Pane("ROIs Management", wxAUI_DOCK_BOTTOM, kAll, s50, wxSize(400, 250), s150));
    aui.AddPane(integratorDlg, Pane("Lanes Management", wxAUI_DOCK_RIGHT, kAll, s50, wxSize(250, 400), s150));
    aui.AddPane(processorDlg,
                Pane("Post Processor Management", wxAUI_DOCK_RIGHT, kAll, s50, wxSize(400, 250), s150));
    aui.AddPane(laneResult, Pane("ROI LPR Result", wxAUI_DOCK_RIGHT, kAll, s100, wxSize(250, 250), s200));
    // The centre holds the result list, although its key in saved perspectives is "View Frame";
    // the viewFrame window sits in "Video Source View".
    aui.AddPane(lprList, wxAuiPaneInfo().Name("View Frame").Caption("View Frame").CenterPane());
    GivePanesTheirTextRoom();
    aui.Update();
    // The fallback for LoadPerspective, taken after the text room was given so that it carries
    // those sizes.
    defaultPerspective = aui.SavePerspective();
}

// Stores the window's outer rectangle together with the docking state. A failed write costs only a
// warning and a result of -1.
int MyFrame::SavePerspective(const wxString& folder)
{
    WindowLayout layout;
    GetPosition(&layout.x, &layout.y);
    GetSize(&layout.width, &layout.height);
    layout.perspective = aui.SavePerspective();
    if (!SaveLayoutFile(folder, layout)) {
        wxLogWarning("Cannot save windows layout");
        return -1;
    }
    return 0;
}

// Returns -1 with the window untouched when no layout can be loaded. Otherwise the docking state
// is restored and repaired first, and the window's own rectangle is set last.
int MyFrame::LoadPerspective(const wxString& folder)
{
    WindowLayout layout;
    if (!LoadLayoutFile(folder, layout)) return -1;
    // A perspective of no panes would hide them all, the result list too.
    const bool placesPanes = PerspectiveNamesPanes(layout.perspective);
    // The false holds back the manager's own update, so the repairs below reach the screen in the
    // single Update() further down.
    aui.LoadPerspective(placesPanes ? layout.perspective : defaultPerspective, false);
    // The result list is the window's centre: no saved layout hides it or leaves it no share,
    // since no menu item would bring it back.
    wxAuiPaneInfo& centre = aui.GetPane(lprList);
    centre.CenterPane().Show();
    if (centre.dock_proportion <= 0) centre.dock_proportion = 100000;
    // A layout saved with smaller panes, or under another font, still shows their texts.
    GivePanesTheirTextRoom();
    aui.Update();
    // The minimums come before the clamp, so the display area has the last word on the rectangle.
    ApplyLayoutMinimums(layout);
    // The display is the one the window is on now, not the one the saved position points to. A
    // window on no display gives wxNOT_FOUND, and display 0 stands in.
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
    ClampLayoutToArea(layout, area.x, area.y, area.width, area.height);
    SetSize(layout.x, layout.y, layout.width, layout.height);
    return 0;
}

// Type choices are filled before any list is refreshed. The result is always 0.
int MyFrame::RefreshPanes()
{
    cameraDlg->FillTypeChoices();
    boardDlg->FillTypeChoices();
    integratorDlg->FillTypeChoices();
    triggerDlg->FillTypeChoices();
    // BuildPropertyGrid runs in either case, so an existing grid has to go first.
    if (processorDlg->HasPropertyGrid()) processorDlg->DestroyPropertyGrid();
    processorDlg->BuildPropertyGrid();
    cameraDlg->RefreshList();
    integratorDlg->RefreshList();
    processorDlg->RefreshList();
    boardDlg->RefreshList();
    triggerDlg->RefreshList();
    viewFrame->FillCameraCombo();
    gestioneLane->RefreshList();
    laneResult->FillLaneCombo();
    return 0;
}

// Works on every pane and the viewer without null checks, so all of them must exist by then. The
// list has to match the one in EnablePanes: a window named only here would stay disabled.
void MyFrame::DisablePanes()
{
    for (wxWindow* w : std::initializer_list<wxWindow*>{viewFrame, lprList, laneDlg, boardDlg, triggerDlg, cameraDlg,
                                                        gestioneLane, laneResult, integratorDlg, processorDlg, viewer})
        w->Disable();
}

// Enabling is not counted, so one call undoes several DisablePanes calls.
void MyFrame::EnablePanes()
{
    for (wxWindow* w : std::initializer_list<wxWindow*>{viewFrame, lprList, laneDlg, boardDlg, triggerDlg, cameraDlg,
                                                        gestioneLane, laneResult, integratorDlg, processorDlg, viewer})
        w->Enable();
}
