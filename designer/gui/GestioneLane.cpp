/*
 * Shows the project's lanes in a list and the selected one in a property grid, where it can be
 * changed or removed. Selecting a row loads the lane by its id and tells the main window; the grid
 * and buttons stay disabled while nothing is selected. A change or a removal halts the project,
 * edits the lanes under LanesMutex and resumes the project, on the refused paths too. The shown
 * lane id is set to -1 before a lane is touched. The mutexes guard small scopes, and their nesting
 * order matters.
 */
#include "GestioneLane.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>

#include "GridValues.h"
#include "LaneRows.h"
#include "LaneSettings.h"
#include "MessageIds.h"
#include "NameRule.h"
#include "PaneEvents.h"
#include "PaneLayout.h"
#include "PaneWarning.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {

// Flushed at once, so the line appears even when stdout is buffered, as it is into a pipe.
void Console(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// The name rule for a lane being modified: the lanes' own names are compared by the
// change checks themselves ("Name already exists"), so only the other kinds count here.
wxString ModifiedLaneNameProblem(const wxString& name, const wxString& currentName)
{
    const wxString problem = NameProblem(ItemKind::Lane, name, currentName);
    // The kind of problem is known only by its translated text, so this must be put together just
    // as NameProblem does it. If the two differ, a clash with another lane is reported from here
    // instead of by CheckLaneChange.
    if (problem != wxGetTranslation(NameLabel(ItemKind::Lane) + " needs to be unique")) return problem;
    Project& p = TheProject;
    const bool otherKind = p.FindBoardByName(name) || p.GetCameraIdByName(name) != -1 || p.GetIntegratorByName(name) ||
                           p.GetTriggerByName(name) || p.GetPostProcessorByName(name);
    // If no other kind has the name, the clash is among the lanes and an empty answer leaves it to
    // CheckLaneChange.
    return otherKind ? problem : wxString();
}

// Values beyond int32 stop at its limits and do not wrap: 5000000000 becomes 2147483647.
std::int32_t Int32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

GestioneLane::GestioneLane(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    grid = CreateLaneGrid(this, ID_GRID);
    AppendLaneRows(grid, LanePaneRows());
    list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "list");
    // The order of the headings fixes the column numbers 0 to 6 that RefreshList writes to.
    int column = 0;
    for (const char* heading : {"ID", "Name", "Video Source", "Lane", "Trigger", "Streaming Port", "Autodiscovery"})
        list->InsertColumn(column++, wxGetTranslation(heading), wxLIST_FORMAT_LEFT);
    modifyButton = new wxButton(this, ID_MODIFY, _("Save Changes"));
    removeButton = new wxButton(this, ID_REMOVE, _("Remove ROI"));
    UseGridAsForm(grid, {modifyButton}, PromptTell(this));

    Bind(wxEVT_SIZE, &GestioneLane::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &GestioneLane::OnClose, this);
    Bind(wxEVT_BUTTON, &GestioneLane::OnModifyLane, this, ID_MODIFY);
    Bind(wxEVT_BUTTON, &GestioneLane::OnRemoveLane, this, ID_REMOVE);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &GestioneLane::OnItemSelected, this);
    // Fills the list and also puts the pane in its unselected state, with grid and buttons
    // disabled.
    RefreshList();
    ApplyLayout();
}

GestioneLane::Rects GestioneLane::LayoutRects(int w, int h)
{
    // List and grid share what the buttons leave. With h = 642 and a list 200 high, the grid takes
    // 200 to 600, the save button 601 to 621 and the remove button 621 to 641.
    Rects r;
    const int l = ShareAboveFixedRows(h, h / 3, 42);   // 42: the two buttons at the bottom
    r.list = LayoutRect(0, 0, w, l);
    r.grid = LayoutRect(0, l, w, h - l - 42);
    r.modify = LayoutRect(0, h - 41, w, 20);
    r.remove = LayoutRect(0, h - 21, w, 20);
    return r;
}

void GestioneLane::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y);
    PlaceScrolled(list, r.list);
    PlaceScrolled(grid, r.grid);
    modifyButton->SetSize(r.modify);
    removeButton->SetSize(r.remove);
}

void GestioneLane::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

// A close request of the pane is ignored: the main window shows and hides it.
void GestioneLane::OnClose(wxCloseEvent&) {}

// A pane without a parent has no sink, and then OnItemSelected queues no event.
wxEvtHandler* GestioneLane::Sink() const { return GetParent() ? TheProject.mainFrameSink : nullptr; }

void GestioneLane::Post(int id) { PostDorvMessage(Sink(), id, 0); }

// Rebuilds the list from the project and drops the selection, so a caller that still needs
// selectedId must copy it first. It takes no lock itself; UpdateShape and OnRemoveLane hold
// LanesMutex around it.
int GestioneLane::RefreshList()
{
    list->DeleteAllItems();
    selectedId = -1;
    grid->Disable();
    modifyButton->Disable();
    removeButton->Disable();
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) {
        const Lane& lane = TheProject.lanes[i];
        const long item = list->InsertItem(static_cast<long>(i), wxString::Format("%d", lane.id));
        list->SetItem(item, 1, lane.name);
        list->SetItem(item, 2, lane.camname);
        list->SetItem(item, 3, lane.intname);
        list->SetItem(item, 4, lane.trigname);
        list->SetItem(item, 5, wxString::Format("%d", lane.port));
        list->SetItem(item, 6, lane.AutoDiscovery ? _("Yes") : _("No"));
        // The id travels with the row, so a selection finds its lane by id and not by its place in
        // the list.
        list->SetItemData(item, lane.id);
    }
    return 0;
}

void GestioneLane::OnItemSelected(wxListEvent& event)
{
    TheProject.TouchActivity();
    // Set before LoadSelectedLane, which looks the lane up by this id.
    selectedId = static_cast<std::int32_t>(event.GetData());
    grid->Enable();
    modifyButton->Enable();
    removeButton->Enable();
    LoadSelectedLane();
    if (wxEvtHandler* sink = Sink()) {
        auto* e = new wxCommandEvent(EVT_BROADCAST_ROI_CHANGED, 0);
        // wxQueueEvent takes ownership of the event, so it is not deleted here.
        e->SetInt(selectedId);
        wxQueueEvent(sink, e);
    }
}

void GestioneLane::LoadSelectedLane()
{
    // If the lane has gone since the list was filled, the grid keeps its former values.
    const Lane* lane = TheProject.GetLaneById(selectedId);
    if (!lane) return;
    // The three choice lists are rebuilt on each selection and reset to -1 before the lane's own
    // names are chosen below. In the other order the reset would undo the choice.
    SetRowChoices(grid, "CAMERASEL", CameraChoices("No camera"), -1);
    SetRowChoices(grid, "Trigger", TriggerChoices(_("No Trigger")), -1);
    SetRowChoices(grid, "Gate", IntegratorChoices(_("No Lane")), -1);
    grid->SetPropertyValue("ROI Name", lane->name);
    // A type no plug-in offers now shows no entry and is kept by "Save Changes".
    if (!ChooseRowByText(grid, "LPR Type", lane->lprlib)) grid->GetPropertyByName("LPR Type")->SetValue(wxVariant());
    grid->SetPropertyValue("ROI ID", static_cast<long>(lane->id));
    grid->SetPropertyValue("BufferLen", static_cast<long>(lane->BufferLen));
    grid->SetPropertyValue("Shape", FormatShapeText(lane->shape));
    grid->SetPropertyValue("STRPORT", static_cast<long>(lane->port));
    grid->SetPropertyValue("AUTODISC", static_cast<long>(lane->AutoDiscovery ? 1 : 0));
    // Held within the three entries: a stored 5 shows as 2.
    grid->SetPropertyValue("STREAMFRAMEDIM", static_cast<long>(std::clamp(lane->FrameDim, 0, 2)));
    grid->SetPropertyValue("STREAMFPS", static_cast<long>(lane->FPS));
    // Kept in bits per second but shown in Kb/s; OnModifyLane multiplies by 1000 again.
    grid->SetPropertyValue("BITRATE", static_cast<long>(lane->bitrate / 1000));
    // A name matching no item stays on the "No ..." entry: item names have no blanks.
    ChooseRowByText(grid, "CAMERASEL", lane->camname);
    ChooseRowByText(grid, "Trigger", lane->trigname);
    ChooseRowByText(grid, "Gate", lane->intname);
    grid->SetPropertyValue("MinCar", static_cast<long>(lane->HMIN));
    grid->SetPropertyValue("MaxCar", static_cast<long>(lane->HMAX));
    grid->SetPropertyValue("DROIX", static_cast<long>(lane->DROIX));
    grid->SetPropertyValue("DROIY", static_cast<long>(lane->DROIY));
    grid->SetPropertyValue("CREATELOG", static_cast<long>(lane->CreateLogs ? 1 : 0));
}

// Works in a fixed order: halt, read and check the form, hide the shown lane, write the record
// under LanesMutex, show the lane again if its id still exists, resume, tell the main window. A
// refused form leaves before the record is touched.
void GestioneLane::OnModifyLane(wxCommandEvent&)
{
    TheProject.TouchActivity();
    Console("Stop all lane\n");
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();

    const LaneForm form = ReadLaneForm(grid);
    wxString ownName;
    // The lane's present name goes into the name check along with the new one; it stays empty if
    // the lane is gone.
    if (const Lane* lane = TheProject.GetLaneById(selectedId)) ownName = lane->name;
    LaneCheck check = CheckLaneChange(form, ModifiedLaneNameProblem(form.name, ownName), selectedId, TheProject.lanes);
    // A shape that could be read is put back in its standard form, even if another entry is then
    // refused.
    if (check.shapeRead) grid->SetPropertyValue("Shape", FormatShapeText(check.shape));
    if (!check.problem.empty()) {
        DORV_PANE_WARNING(check.problem);
        Console(check.problem == wxGetTranslation("LPR Configuration not valid") ? "Resart all lane\n"
                                                                                 : "Restart all lane\n");
        // The lanes run again with their old settings; nothing changed, so nothing is told.
        halt.Resume(nullptr);
        return;
    }

    const wxString lprText = GridShownText(grid, "LPR Type");
    wxString place;
    {
        // Copied in a scope of its own, so this mutex is free again before LanesMutex is taken.
        wxMutexLocker l(TheProject.siteSettingsMutex);
        place = TheProject.siteSettings.placeName;
    }
    std::int32_t shown;
    {
        // The shown id is remembered and cleared while the lane changes. This scope must end
        // before LanesMutex is taken: further down SelectionMutex is locked inside LanesMutex, and
        // nesting them the other way round here could deadlock.
        wxMutexLocker l(SelectionMutex);
        Console("Reset lane2show\n");
        shown = TheProject.shownLaneId;
        TheProject.shownLaneId = -1;
    }
    {
        wxMutexLocker lanesLock(LanesMutex);
        // Looked up again under the lock, because the earlier look-up was made without it. If it
        // finds nothing, no record is written, but the resume and the message still follow.
        Lane* lane = TheProject.GetLaneById(selectedId);
        if (!lane) {
            Console("lane not valid\n");
        } else {
            Console("Update lane\n");
            lane->UseTemplate = 0;
            // An empty text means the row shows no entry, as for a type no plug-in offers; the
            // lane then keeps its type.
            if (!lprText.empty()) lane->lprlib = lprText;
            lane->BufferLen = form.bufferLen;
            lane->camname = GridShownText(grid, "CAMERASEL");
            lane->AutoDiscovery = GridIntValue(grid, "AUTODISC", 0) ? 1 : 0;
            lane->port = Int32(form.port);
            lane->FrameDim = Int32(GridIntValue(grid, "STREAMFRAMEDIM", 0));
            lane->FPS = form.fps;
            // The product is 64 bits wide and pinned afterwards, so a huge entry does not wrap.
            lane->bitrate = Int32(GridIntValue(grid, "BITRATE", 0) * 1000);
            {
                wxMutexLocker l(IntegratorsMutex);
                lane->intname = GridShownText(grid, "Gate");
            }
            lane->trigname = GridShownText(grid, "Trigger");
            lane->name = form.name;
            lane->place = place;
            // The id itself may change here. The pointer stays good, but a look-up by the old id
            // may fail from now on.
            lane->id = form.id;
            lane->X1 = check.box.x1;
            lane->Y1 = check.box.y1;
            lane->X2 = check.box.x2;
            lane->Y2 = check.box.y2;
            AssignShape(lane->shape, check.shape);
            lane->DROIX = form.droix;
            lane->DROIY = form.droiy;
            lane->HMIN = form.minCar;
            lane->HMAX = form.maxCar;
            lane->CreateLogs = GridIntValue(grid, "CREATELOG", 0) ? 1 : 0;
        }
        Console("Check lane2show\n");
        // Shown again only if a lane still has that id. If lane 3 was shown and has just become 7,
        // the look-up of 3 finds nothing and the shown id stays -1.
        if (TheProject.GetLaneById(shown)) {
            wxMutexLocker l(SelectionMutex);
            TheProject.shownLaneId = shown;
        }
    }
    Console("Start all lanes\n");
    // Starts the lanes and the board thread, then queues ID_CONFIG_CHANGED.
    halt.Resume(Sink());
    Console("Send event set video source\n");
    Console("Send event new lane\n");
    Post(ID_LANES_CHANGED);
    Console("End modify\n");
}

void GestioneLane::OnRemoveLane(wxCommandEvent&)
{
    TheProject.TouchActivity();
    if (selectedId == -1) return;
    // Asked before the halt, so answering No leaves the lanes running undisturbed.
    if (Prompts().Message(_("Remove selected ROI?"), "Warning", wxYES_NO, this) != wxYES) return;
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    bool removed = false;
    if (TheProject.GetLaneById(selectedId)) {
        {
            wxMutexLocker l(SelectionMutex);
            // Cleared first, so that the shown id does not name a lane that is being removed. The
            // scope ends before LanesMutex is taken, as in OnModifyLane.
            TheProject.shownLaneId = -1;
        }
        {
            wxMutexLocker l(LanesMutex);
            // Must come before RefreshList, which resets selectedId to -1.
            TheProject.RemoveLane(selectedId);
            RefreshList();
        }
        Post(ID_LANES_CHANGED);
        removed = true;
    }
    // Starts the lanes and the board thread; ID_CONFIG_CHANGED only when a lane went.
    halt.Resume(removed ? Sink() : nullptr);
}

// Renews the choices of one row, picked by kind, and keeps its chosen value. An unknown kind
// changes nothing.
int GestioneLane::FillChoices(int kind)
{
    const char* row = kind == kIntegrators ? "Gate" : kind == kTriggers ? "Trigger" : kind == kCameras ? "CAMERASEL" : nullptr;
    if (!row) return 0;
    wxPGProperty* p = grid->GetPropertyByName(row);
    if (!p) return 0;
    const bool moved = grid->GetSelection() == p;
    // The selected row has an open editor still holding the old choices. Selecting another row
    // closes it, and selecting this one again at the end opens it with the new ones.
    if (moved) grid->SelectProperty("ROI Name");
    // Read before the choices are replaced, since it is handed back with the new ones.
    const int value = ChosenValue(grid, row);
    const wxPGChoices choices = kind == kIntegrators ? IntegratorChoices(_("No Lane"))
                                : kind == kTriggers  ? TriggerChoices(_("No Trigger"))
                                                     : CameraChoices(wxString());
    SetRowChoices(grid, row, choices, value);
    if (moved) grid->SelectProperty(p);
    grid->Refresh();
    return 0;
}

// Brings list and shape text up to date after a shape changed elsewhere, both under one hold of
// LanesMutex. Afterwards no lane is selected, though the grid still shows the former one.
int GestioneLane::UpdateShape()
{
    wxMutexLocker l(LanesMutex);
    // Copied because RefreshList sets selectedId to -1.
    const std::int32_t id = selectedId;
    RefreshList();
    if (const Lane* lane = TheProject.GetLaneById(id)) grid->SetPropertyValue("Shape", FormatShapeText(lane->shape));
    else Console("lane not valid\n");
    return 0;
}
