/*
 * Turns one grid of settings into a new lane and files it in the project. OnAddLane does the work:
 * it reads the grid into a LaneForm, has CheckNewLane judge it against the present cameras and
 * lanes, and fills a Lane partly from that form and partly straight from the grid. The lane is
 * then appended and saved while the project is halted, and the main window is told before work
 * resumes. The mutexes are taken one after another here, each in its own short block.
 */
#include "AddLaneDlg.h"

#include <algorithm>
#include <climits>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>

#include "GridValues.h"
#include "LaneRows.h"
#include "LaneSettings.h"
#include "MessageIds.h"
#include "NameRule.h"
#include "PaneLayout.h"
#include "PaneWarning.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {
// Stored as the lane's lprlib when the "LPR Type" row points at no loaded plug-in.
const char* kFallbackLprType = "PlateReader";
}

// The handlers are bound after the controls exist because OnSize goes to ApplyLayout, which uses
// all three pointers. The dialog, as parent window, destroys the controls.
AddLaneDlg::AddLaneDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Add ROI"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    BuildPropertyGrid();
    addButton = new wxButton(this, ID_ADD, _("Add ROI"));
    cancelButton = new wxButton(this, ID_CANCEL, _("Cancel"));
    UseGridAsForm(grid, {addButton}, PromptTell(this));
    Bind(wxEVT_SIZE, &AddLaneDlg::OnSize, this);
    Bind(wxEVT_BUTTON, &AddLaneDlg::OnAddLane, this, ID_ADD);
    Bind(wxEVT_BUTTON, &AddLaneDlg::OnCancel, this, ID_CANCEL);
    // Wide enough for every label beside the centred splitter, never narrower than designed.
    SetSize(std::max(320, GridWidthForLabels(grid)), 700);
    ApplyLayout();
}

void AddLaneDlg::BuildPropertyGrid()
{
    grid = CreateLaneGrid(this, ID_GRID);
    AppendLaneRows(grid, NewLaneRows());
}

// Stacks the grid and two full-width buttons from the bottom up, one pixel apart. With h = 700 and
// b = 24 the grid covers 0 to 649, "Add ROI" 650 to 674 and "Cancel" 675 to 699.
AddLaneDlg::Rects AddLaneDlg::LayoutRects(int w, int h, int b)
{
    Rects r;
    r.grid = LayoutRect(0, 0, w, h - 2 * b - 3);
    r.add = LayoutRect(0, h - 2 * b - 2, w, b);
    r.cancel = LayoutRect(0, h - b - 1, w, b);
    return r;
}

void AddLaneDlg::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y, FitHeight(addButton, 24));
    PlaceScrolled(grid, r.grid);
    addButton->SetSize(r.add);
    cancelButton->SetSize(r.cancel);
}

void AddLaneDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

void AddLaneDlg::OnCancel(wxCommandEvent&)
{
    TheProject.TouchActivity();
    Finish(0);
}

// Code 1 means a lane was added, 0 that the user cancelled.
void AddLaneDlg::Finish(int code)
{
    // Tests run the handlers without a modal loop; the code is kept for them.
    SetReturnCode(code);
    if (IsModal()) EndModal(code);
}

// Every refusal returns before Halt, so there is nothing to undo; from Halt on there is no early
// return, and Resume is reached.
void AddLaneDlg::OnAddLane(wxCommandEvent&)
{
    TheProject.TouchActivity();
    const LaneForm form = ReadLaneForm(grid);
    const wxString nameProblem = NameProblem(ItemKind::Lane, form.name, wxString());
    LaneCheck check;
    {
        // The grab threads read the lane list under this lock.
        wxMutexLocker l(LanesMutex);
        check = CheckNewLane(form, nameProblem, TheProject.cameras, TheProject.lanes);
    }
    // The shape is written back in its standard text form as soon as it could be read, even if
    // another field is then refused.
    if (check.shapeRead) grid->SetPropertyValue("Shape", FormatShapeText(check.shape));
    if (!check.problem.empty()) {
        if (check.messageBox) Prompts().Message(check.problem, wxMessageBoxCaptionStr, wxOK, nullptr);
        else DORV_PANE_WARNING(check.problem);
        return;
    }

    Lane lane;
    lane.name = form.name;
    lane.id = form.id;
    lane.BufferLen = form.bufferLen;
    lane.X1 = check.box.x1;
    lane.Y1 = check.box.y1;
    lane.X2 = check.box.x2;
    lane.Y2 = check.box.y2;
    AssignShape(lane.shape, check.shape);
    lane.port = static_cast<std::int32_t>(form.port);
    lane.AutoDiscovery = GridIntValue(grid, "AUTODISC", 0) ? 1 : 0;
    lane.FPS = form.fps;
    // The row's value is multiplied by 1000, so 4000 is stored as 4000000. Clamping comes before
    // the cast, which would otherwise change a product too large for 32 bits.
    lane.bitrate = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(GridIntValue(grid, "BITRATE", 0) * 1000, INT32_MIN, INT32_MAX));
    lane.FrameDim = static_cast<std::int32_t>(GridIntValue(grid, "STREAMFRAMEDIM", 0));
    lane.HMIN = form.minCar;
    lane.HMAX = form.maxCar;
    lane.DROIX = form.droix;
    lane.DROIY = form.droiy;
    lane.CreateLogs = GridIntValue(grid, "CREATELOG", 0) ? 1 : 0;
    lane.camname = GridShownText(grid, "CAMERASEL");
    lane.trigname = GridShownText(grid, "Trigger");
    lane.intname = GridShownText(grid, "Gate");
    lane.UseTemplate = 0;
    {
        wxMutexLocker l(TheProject.siteSettingsMutex);
        lane.place = TheProject.siteSettings.placeName;
    }
    // The row's value is an index into the loaded plug-ins; a missing row gives -1. Both bounds
    // are tested before GetPrototype, and a failed test leads to the fallback type.
    const std::int64_t position = GridIntValue(grid, "LPR Type", -1);
    PluginLPRManager& lpr = TheProject.lprManager;
    LPRPlugin* proto = position >= 0 && static_cast<std::uint64_t>(position) < lpr.GetCount()
                           ? lpr.GetPrototype(static_cast<size_t>(position))
                           : nullptr;
    lane.lprlib = proto ? proto->GetType() : wxString(kFallbackLprType);

    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    std::int32_t shown;
    {
        wxMutexLocker l(SelectionMutex);
        // No lane counts as shown while the list grows and is saved; the old id is put back
        // afterwards.
        shown = TheProject.shownLaneId;
        TheProject.shownLaneId = -1;
    }
    {
        wxMutexLocker l(LanesMutex);
        TheProject.lanes.Add(lane);
    }
    // SaveLane takes the lock itself.
    TheProject.SaveLane();
    {
        wxMutexLocker l(SelectionMutex);
        TheProject.shownLaneId = shown;
    }
    PostDorvMessage(TheProject.mainFrameSink, ID_LANES_CHANGED, 0);
    halt.Resume(TheProject.mainFrameSink);
    Finish(1);
}

void RunAddLaneDialog(wxWindow* parent)
{
    AddLaneDlg dlg(parent);
    dlg.Centre(wxBOTH);
    Prompts().RunModal(dlg);
}
