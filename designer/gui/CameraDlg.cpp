/*
 * Manages the project's cameras: adding, configuring, removing and starting or stopping their
 * sampling. The selected row's id, kept in selectedId, is what the handlers look up; a rebuild of
 * the list resets it to -1, so handlers fetch the Camera first and refresh last. Adding, removing
 * and modifying run between Halt and Resume, while sampling acts on the one camera without halting
 * the project. Changes are announced to the main window by posted messages. A camera's sampling
 * flag and the two sampling buttons are kept in step by SetSamplingButtons.
 */
#include "CameraDlg.h"
#include "PluginTypeRow.h"

#include <cstdio>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "CameraModDlg.h"
#include "CameraPlugin.h"
#include "CameraRunControl.h"
#include "CameraStreamRows.h"
#include "GridValues.h"
#include "MessageIds.h"
#include "NameRule.h"
#include "PaneEvents.h"
#include "PaneLayout.h"
#include "PaneWarning.h"
#include "ParametriScheda.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {
// Flushes at once so that a line is visible before the step it announces begins, even if that step
// takes long. The caller supplies the line break.
void Console(FILE* stream, const char* line)
{
    std::fputs(line, stream);
    std::fflush(stream);
}

// The height is 700; the width, -1, is left to the default.
const wxSize kSettingsDialogSize(-1, 700);
}

CameraDlg::CameraDlg(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    CreateGrid();
    list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "list");
    int column = 0;
    // The order fixes the column numbers RefreshList uses: 0 ID, 1 name, 2 type, 3 port.
    for (const char* heading : {"ID", "Name", "Type", "Port"})
        list->InsertColumn(column++, wxGetTranslation(heading), wxLIST_FORMAT_LEFT);
    addButton = new wxButton(this, ID_ADD, _("Add Camera"));
    startButton = new wxButton(this, ID_START, _("Start Sampling"));
    stopButton = new wxButton(this, ID_STOP, _("Stop Sampling"));
    modifyStreamingButton = new wxButton(this, ID_MODIFY_STREAMING, _("Modify Streaming Parameters"));
    modifyParametersButton = new wxButton(this, ID_MODIFY_PARAMETERS, _("Modify Camera Parameters"));
    removeButton = new wxButton(this, ID_REMOVE, _("Remove Camera"));
    UseGridAsForm(grid, {addButton}, PromptTell(this));
    // Nothing is selected yet, so neither button has a camera to act on; selecting a row enables
    // the fitting one.
    startButton->Disable();
    stopButton->Disable();

    Bind(wxEVT_SIZE, &CameraDlg::OnSize, this);
    Bind(wxEVT_BUTTON, &CameraDlg::OnModifyStreaming, this, ID_MODIFY_STREAMING);
    Bind(wxEVT_BUTTON, &CameraDlg::OnModifyCameraPars, this, ID_MODIFY_PARAMETERS);
    Bind(wxEVT_BUTTON, &CameraDlg::OnAddCamera, this, ID_ADD);
    Bind(wxEVT_BUTTON, &CameraDlg::OnRemoveCamera, this, ID_REMOVE);
    // Both sampling buttons share one handler, which tells them apart by the event's id.
    Bind(wxEVT_BUTTON, &CameraDlg::OnSampling, this, ID_START);
    Bind(wxEVT_BUTTON, &CameraDlg::OnSampling, this, ID_STOP);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &CameraDlg::OnSelectCamera, this);
    RefreshList();
    ApplyLayout();
}

// The grid takes a share of the height, the buttons below have fixed places counted from the
// bottom, and the list gets what is left. The five lower buttons are 22 high at steps of 23: with
// h = 700 they start at 585, 608, 631, 654 and 677, and the last ends at 699.
CameraDlg::Rects CameraDlg::LayoutRects(int w, int h)
{
    // The grid asks for 35 percent of the height, 245 out of 700, with kFixedRows passed along as
    // the height the other rows need.
    const int g = ShareAboveFixedRows(h, h * 35 / 100, kFixedRows);
    Rects r;
    r.grid = LayoutRect(0, 0, w, g);
    r.add = LayoutRect(0, g + 2, w, 25);
    // The list ends at h - kFixedRows + 30, wherever the grid ends. To stay clear of the start
    // button at h - 115, kFixedRows must be at least 145; adding or resizing a button means
    // adjusting it.
    r.list = LayoutRect(0, g + 30, w, h - g - kFixedRows);
    r.start = LayoutRect(0, h - 115, w, 22);
    r.stop = LayoutRect(0, h - 92, w, 22);
    r.modifyStreaming = LayoutRect(0, h - 69, w, 22);
    r.modifyParameters = LayoutRect(0, h - 46, w, 22);
    r.remove = LayoutRect(0, h - 23, w, 22);
    return r;
}

void CameraDlg::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y);
    PlaceScrolled(grid, r.grid);
    addButton->SetSize(r.add);
    PlaceScrolled(list, r.list);
    startButton->SetSize(r.start);
    stopButton->SetSize(r.stop);
    modifyStreamingButton->SetSize(r.modifyStreaming);
    modifyParametersButton->SetSize(r.modifyParameters);
    removeButton->SetSize(r.remove);
}

void CameraDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

void CameraDlg::CreateGrid()
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    grid->Append(new wxPropertyCategory(_("New Camera"), "NEWCAMERA"));
    grid->Append(new wxStringProperty(_("Name"), "Name", wxString()));
    grid->Append(new wxEnumProperty(_("Type"), "Type", wxArrayString(), wxArrayInt(), 0));
    FillTypeChoices();
    AppendStreamRows(grid, StreamRowValues(), _("AutoDiscovery"));
}

int CameraDlg::FillTypeChoices()
{
    FillPluginTypeRow(grid, TheProject.cameraManager);
    return 0;
}

// Rebuilds the rows from the project and drops the selection. The sampling buttons are not
// touched, so they may stay enabled with nothing selected; OnSampling checks for that.
int CameraDlg::RefreshList()
{
    list->DeleteAllItems();
    for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) {
        const Camera& c = TheProject.cameras[i];
        const long item = list->InsertItem(static_cast<long>(i), wxString::Format("%d", c.id));
        list->SetItem(item, 1, c.name);
        list->SetItem(item, 2, c.plugin ? c.plugin->GetName() : wxString());
        list->SetItem(item, 3, wxString::Format("%d", c.port));
        // OnSelectCamera takes the id from here, so the row's position does not matter.
        list->SetItemData(item, c.id);
    }
    selectedId = -1;
    return 0;
}

// Exactly one of the two buttons is enabled afterwards: stop while sampling, start otherwise.
void CameraDlg::SetSamplingButtons(bool sampling)
{
    startButton->Enable(!sampling);
    stopButton->Enable(sampling);
}

// Leaves the buttons as they are when the selected id matches no camera.
int CameraDlg::UpdateSamplingButtons()
{
    const Camera* cam = TheProject.GetCameraById(selectedId);
    if (cam) SetSamplingButtons(cam->sampling != 0);
    return 0;
}

void CameraDlg::NotifyCamerasChanged() { PostDorvMessage(TheProject.mainFrameSink, ID_CAMERAS_CHANGED, 0); }

// Builds the text of the confirmation. Lanes refer to their camera by name, so those whose camname
// equals this camera's name are listed; with lanes North and South on it, the second line ends in
// "North, South". An unknown camera or one without lanes gives the bare question.
wxString CameraDlg::RemoveQuestion(std::int32_t cameraId)
{
    wxString text = _("Remove Camera?");
    const Camera* cam = TheProject.GetCameraById(cameraId);
    if (!cam) return text;
    wxString lanes;
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i)
        if (TheProject.lanes[i].camname == cam->name) lanes += (lanes.empty() ? "" : ", ") + TheProject.lanes[i].name;
    if (!lanes.empty()) text += "\n" + wxString::Format(_("Its lanes are removed too: %s"), lanes);
    return text;
}

// Files a configured camera. The record keeps the plug-in pointer, so the caller must not delete
// the instance afterwards. Called while the project is halted.
void CameraDlg::AddRecord(const wxString& name, std::int32_t id, const wxString& settings, CameraPlugin* plugin,
                          const StreamRowValues& stream)
{
    Camera c;
    c.name = name;
    c.id = id;
    c.settings = settings;
    c.plugin = plugin;
    StoreStreamValues(c, stream);
    TheProject.cameras.Add(c);
    RefreshList();
    NotifyCamerasChanged();
    // A separate message from the one NotifyCamerasChanged has just posted; both are sent when a
    // camera is added.
    PostDorvMessage(TheProject.mainFrameSink, ID_CAMERA_LIST_CHANGED, 0);
}

// Checks the name, id and streaming rows before the halt, so refusing them does not disturb the
// running project. After the halt, each outcome runs down to Resume.
void CameraDlg::OnAddCamera(wxCommandEvent&)
{
    TheProject.TouchActivity();
    wxPGProperty* nameRow = grid->GetPropertyByName("Name");
    const wxString name = nameRow ? nameRow->GetValueAsString() : wxString();
    const wxString problem = NameProblem(ItemKind::Camera, name, wxString());
    if (!problem.empty()) {
        DORV_PANE_WARNING(problem);
        return;
    }
    wxPGProperty* typeRow = grid->GetPropertyByName("Type");
    // GetChoiceSelection is negative when no type is chosen, for instance with no plug-ins loaded.
    typeName = typeRow && typeRow->GetChoiceSelection() >= 0 ? typeRow->GetValueAsString() : wxString();
    if (typeName.empty()) DORV_PANE_WARNING(_("Camera type not specified"));

    const std::int32_t id = TheProject.GetNextCameraId();
    if (id <= 0) {
        DORV_PANE_WARNING(_("ID not valid"));
        return;
    }
    if (TheProject.GetCameraById(id)) {
        DORV_PANE_WARNING(_("ID already assigned"));
        return;
    }
    const StreamRowValues stream = ReadStreamRows(grid);
    // Port 0 is refused here; the other values are left to StreamRowsProblem.
    const wxString streamProblem = stream.port == 0 ? _("Streaming port not valid") : StreamRowsProblem(stream);
    if (!streamProblem.empty()) {
        DORV_PANE_WARNING(streamProblem);
        return;
    }
    // Only positive ports are compared. If one camera already uses 5000, a second one with 5000 is
    // refused.
    if (stream.port > 0)
        for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i)
            if (TheProject.cameras[i].port == stream.port) {
                DORV_PANE_WARNING(_("Streaming Port already assigned"));
                return;
            }

    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    CameraPluginManager& m = TheProject.cameraManager;
    // The grid shows the plug-in's name, while finding the prototype and creating a camera both go
    // by its type.
    const wxString type = m.GetPluginType(typeName);
    CameraPlugin* proto = m.FindPluginByType(type);
    if (!proto) {
        DORV_PANE_WARNING(_("Camera not present"));
    } else if (proto->HasOwnSettingsDialog()) {
        // The plug-in's own dialog works on a real instance, so it is created before the user has
        // decided.
        CameraPlugin* inst = m.CreateCamera(type);
        if (!inst) {
            Console(stderr, "Cannot create camera plugin\n");
        } else if (inst->ShowSettings(this, TheProject.GetProjectDescription())) {
            AddRecord(name, id, inst->GetSettings(0), inst, stream);
        } else {
            // On cancel no record points to the instance, so it is stopped, released and deleted
            // here.
            inst->Stop();
            inst->Release();
            delete inst;
        }
    } else {
        // The prototype only supplies the description to edit. An instance is created after the
        // user accepts, so cancelling needs no clean-up.
        ParametriScheda dlg(this, proto->GetSettings(0), wxDefaultPosition, kSettingsDialogSize);
        if (Prompts().RunModal(dlg) == 1) {
            CameraPlugin* inst = m.CreateCamera(type);
            if (!inst) {
                Console(stderr, "Cannot create camera plugin\n");
            } else {
                inst->SetSettings(dlg.text);
                AddRecord(name, id, dlg.text, inst, stream);
            }
        }
    }
    halt.Resume(TheProject.mainFrameSink);
}

// The project is halted before the question is asked, and stays so until it is answered.
void CameraDlg::OnRemoveCamera(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    if (Prompts().Message(RemoveQuestion(selectedId), _("Warning!"), wxYES_NO, this) == wxYES) {
        // The live view would keep showing the removed camera's last picture.
        TheProject.StopViewingCamera();
        // selectedId must be used before RefreshList, which resets it to -1.
        TheProject.RemoveCamera(selectedId);
        RefreshList();
        NotifyCamerasChanged();
    }
    halt.Resume(TheProject.mainFrameSink);
    PostDorvMessage(TheProject.mainFrameSink, ID_CAMERA_LIST_CHANGED, 0);
}

// Edits the selected camera's settings in one of two dialogs. Either way the camera ends up
// stopped when its settings change, with its flag cleared and the start button enabled; the user
// starts the sampling again.
void CameraDlg::OnModifyCameraPars(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    Camera* cam = TheProject.GetCameraById(selectedId);
    if (cam && cam->plugin) {
        const wxString description = cam->plugin->GetSettings(0);
        if (cam->plugin->HasOwnSettingsDialog()) {
            // The camera is stopped and released before the plug-in's dialog opens, and the flag
            // and buttons follow at once, so they already match while it is shown.
            cam->sampling = 0;
            cam->plugin->Stop();
            cam->plugin->Release();
            SetSamplingButtons(false);
            cam->plugin->ShowSettings(this, TheProject.GetProjectDescription());
            // The settings are read back whatever the dialog returned, so the record matches what
            // the plug-in now holds.
            cam->settings = cam->plugin->GetSettings(0);
        } else {
            ParametriScheda dlg(this, description, _("Camera name"), cam->name, wxDefaultPosition,
                                kSettingsDialogSize);
            // Runs until the dialog is left, its text is unchanged, or the edit has been applied.
            for (;;) {
                if (Prompts().RunModal(dlg) != 1 || dlg.text == description) break;
                const wxString problem = NameProblem(ItemKind::Camera, dlg.editedName, cam->name);
                if (!problem.empty()) {
                    DORV_PANE_WARNING(problem);
                    // The same dialog object opens again with the user's edits still in it.
                    continue;
                }
                // Stopping waits until the name has been accepted, so a refused name leaves the
                // camera as it was.
                cam->plugin->Stop();
                cam->plugin->Release();
                cam->sampling = 0;
                if (dlg.editedName != cam->name) {
                    // Lanes hold the camera's name, so the rename goes through the project instead
                    // of being assigned to this record alone.
                    TheProject.RenameCamera(cam->name, dlg.editedName);
                    PostToMainFrame(EVT_BROADCAST_ROI_UPDATE, 1);
                }
                cam->settings = dlg.text;
                cam->plugin->SetSettings(dlg.text);
                SetSamplingButtons(false);
                // This clears selectedId; cam was fetched before, so the steps above are
                // unaffected.
                RefreshList();
                NotifyCamerasChanged();
                break;
            }
        }
    }
    halt.Resume(TheProject.mainFrameSink);
}

// The dialog works with the selected camera's record, and the list is rebuilt whatever it returns,
// since the port shown there may have changed. As elsewhere, the rebuild drops the selection.
void CameraDlg::OnModifyStreaming(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    if (Camera* cam = TheProject.GetCameraById(selectedId)) {
        CameraModDlg dlg(this, "noname", wxDefaultPosition, wxDefaultSize, *cam);
        Prompts().RunModal(dlg);
        RefreshList();
    }
    halt.Resume(TheProject.mainFrameSink);
}

// Starts or stops the selected camera, depending on which button sent the event.
void CameraDlg::OnSampling(wxCommandEvent& event)
{
    TheProject.TouchActivity();
    Camera* cam = TheProject.GetCameraById(selectedId);
    if (!cam) {
        Prompts().Message(_("Camera nont selected"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return;
    }
    // Without a plug-in there is nothing to run, so the flag and buttons stay unchanged.
    if (!cam->plugin) return;
    if (event.GetId() == ID_START) {
        // The flag is set before the call because CameraStart may clear it; setting it afterwards
        // would hide a failed start.
        cam->sampling = 1;
        CameraStart(*cam, TheProject.mainFrameSink);
        // A camera that could not start has its flag cleared again.
        SetSamplingButtons(cam->sampling != 0);
    } else {
        // Stopping goes from the outside in: the flag, then the grabbing, then the plug-in, and
        // last its memory. Keep this order, so that nothing is released while the grabbing may
        // still use it.
        cam->sampling = 0;
        Console(stdout, "Stop grab\n");
        CameraStop(*cam);
        Console(stdout, "Close camera\n");
        cam->plugin->Stop();
        Console(stdout, "Free memory\n");
        cam->plugin->Release();
        Console(stdout, "Enable buttons\n");
        SetSamplingButtons(false);
    }
}

// The buttons are updated after selectedId is set, as they follow the newly selected camera's
// sampling flag.
void CameraDlg::OnSelectCamera(wxListEvent& event)
{
    TheProject.TouchActivity();
    selectedId = static_cast<std::int32_t>(event.GetData());
    UpdateSamplingButtons();
}
