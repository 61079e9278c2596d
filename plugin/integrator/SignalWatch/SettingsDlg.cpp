/*
 * Runs the settings dialog around a tracker owned elsewhere: it loads cameras, lanes and boards
 * from the project text, samples a chosen lane and passes grid edits on to the tracker. The
 * constructor loads devices first, because the grid's choices are built from them. While sampling,
 * each preview message repaints the picture and asks the parent for pin states, which come back as
 * another message and set the lamps. Every way out closes the devices before the modal loop ends.
 */
#include "SettingsDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>

#include "GridForm.h"
#include "LPRPlugin.h"
#include "MessageIds.h"
#include "PinStateRequest.h"
#include "PinStateScan.h"
#include "SettingsLayout.h"
#include "TextFit.h"
#include "TransitTracker.h"
#include "ViewFrame.h"

namespace signalwatch {

// Event table entry for wxThreadEvent messages of the one type DORV_EVT_MESSAGE; the id tells the
// messages apart.
#define EVT_DORV_MESSAGE(id, fn) wx__DECLARE_EVT1(DORV_EVT_MESSAGE, id, wxThreadEventHandler(fn))

wxBEGIN_EVENT_TABLE(SettingsDlg, wxDialog)
    EVT_PAINT(SettingsDlg::OnPaint)
    EVT_SIZE(SettingsDlg::OnSize)
    EVT_CLOSE(SettingsDlg::OnClose)
    EVT_PG_CHANGED(SettingsDlg::ID_PROPERTY_GRID, SettingsDlg::OnPropertyChanged)
    EVT_DORV_MESSAGE(ID_PREVIEW_UPDATE, SettingsDlg::OnPreviewUpdate)
    EVT_DORV_MESSAGE(ID_PIN_STATE_REQUEST, SettingsDlg::OnPinStates)
    EVT_BUTTON(SettingsDlg::ID_START_SAMPLING, SettingsDlg::OnButton)
    EVT_BUTTON(SettingsDlg::ID_STOP_SAMPLING, SettingsDlg::OnButton)
    EVT_BUTTON(SettingsDlg::ID_UPDATE, SettingsDlg::OnButton)
    EVT_BUTTON(SettingsDlg::ID_RESET_WIRES, SettingsDlg::OnButton)
    EVT_BUTTON(SettingsDlg::ID_SAVE_EXIT, SettingsDlg::OnButton)
    EVT_BUTTON(SettingsDlg::ID_PAUSE_SAMPLING, SettingsDlg::OnButton)
wxEND_EVENT_TABLE()

namespace {

wxRect ToWx(const cv::Rect& r) { return wxRect(r.x, r.y, r.width, r.height); }

}  // namespace

// The tracker is kept as a plain pointer and must outlive the dialog. Children are created step by
// step, with saveButton last, because OnSize takes it as the sign that layout is possible.
SettingsDlg::SettingsDlg(wxWindow* parent, const wxString& projectText, TransitTracker* t, const wxString& programFolder)
    : tracker(t)
{
    Create(parent, wxID_ANY, "SignalWatch Settings", wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "Settings");

    preview = new ViewFrame(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "name");
    preview->SetTracker(tracker);
    tracker->ClearPreview();
    viewer = new ViewFrame(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "name");
    viewer->SetTracker(tracker);
    viewer->Hide();

    // Type names from the project text are used only when a scanned plug-in has that type.
    cameraLoader.SetProgramFolder(programFolder);
    // Each loader gets its folder before it lists plug-ins, and the lists exist before ReadCameras
    // and ReadBoards create instances from them.
    boardLoader.SetProgramFolder(programFolder);
    lprLoader.SetProgramFolder(programFolder);
    cameraLoader.InitList();
    boardLoader.LoadPlugin();
    ReadCameras(projectText);
    ReadLanes(projectText);
    ReadBoards(projectText);
    lprLoader.InitList();

    laneChoice = new wxChoice(this, ID_LANE_CHOICE);
    for (const LaneEntry& lane : lanes) laneChoice->Append(lane.name);
    if (!lanes.empty()) laneChoice->SetSelection(0);
    lprChoice = new wxChoice(this, ID_LPR_CHOICE);
    // Appended in loader order, so the choice's selection index is also the loader's index;
    // StartSampling relies on that.
    for (size_t i = 0; i < lprLoader.GetCount(); ++i) lprChoice->Append(lprLoader.GetPrototype(i)->GetName());
    if (lprLoader.GetCount() > 0) lprChoice->SetSelection(0);
    // Must be known before the first layout, as both DoLayout and OnPaint pass it on.
    choiceHeight = std::max(FitHeight(laneChoice, 20), FitHeight(lprChoice, 20));

    startButton = new wxButton(this, ID_START_SAMPLING, "Start Sampling");
    stopButton = new wxButton(this, ID_STOP_SAMPLING, "Stop Sampling");
    pauseButton = new wxButton(this, ID_PAUSE_SAMPLING, "Pause Sampling");
    stopButton->Disable();
    pauseButton->Disable();
    // Needs the boards read above: the board and pin choices are filled from them.
    CreateGrid();
    updateButton = new wxButton(this, ID_UPDATE, "Update");
    resetButton = new wxButton(this, ID_RESET_WIRES, "Reset Wires");
    saveButton = new wxButton(this, ID_SAVE_EXIT, "Save && Exit");
    UseGridAsForm(grid, {updateButton, saveButton});

    SetSize(800, 600);
    Centre(wxBOTH);
    DoLayout();
}

// Boards were started with this window, so they are stopped while it still exists. After an
// earlier CloseDevices the lists are empty and this does nothing.
SettingsDlg::~SettingsDlg() { CloseDevices(); }

void SettingsDlg::ReadCameras(wxString projectText)
{
    for (const DescribedCamera& c : ReadDescribedCameras(projectText)) {
        CameraPlugin* camera = cameraLoader.CreateCamera(c.type);
        // A camera whose type has no plug-in is left out; a lane that names it then gets the
        // "Cannot find video source" message.
        if (!camera) continue;
        camera->SetSettings(c.settings);
        cameras.emplace_back(new CameraEntry(c.name, c.settings, camera, tracker));
    }
}

void SettingsDlg::ReadLanes(wxString projectText)
{
    for (const LaneEntry& lane : ReadDescribedLanes(projectText)) lanes.push_back(lane);
}

void SettingsDlg::ReadBoards(wxString projectText)
{
    for (const DescribedBoard& b : ReadDescribedBoards(projectText)) {
        BoardPlugin* board = boardLoader.CreaBoardPlugin(b.type);
        // A board that cannot be created is left out, so the grid does not offer it.
        if (!board) continue;
        board->Start(this, b.name, -1);
        // From here the entry owns the board, and clearing the list in CloseDevices deletes it.
        boards.push_back(BoardEntry{b.name, std::unique_ptr<BoardPlugin>(board)});
    }
}

bool SettingsDlg::AnyGrabThread() const
{
    for (const auto& c : cameras)
        if (c->Thread()) return true;
    return false;
}

// Only sampling cameras need stopping, in the same order as StopSampling: the entry first, then
// the camera's stop and release. Boards were all started on reading, so all are stopped. A second
// call finds empty lists.
void SettingsDlg::CloseDevices()
{
    for (auto& c : cameras) {
        if (c->sampling) {
            c->StopSampling();
            c->Camera()->Stop();
            c->Camera()->Release();
        }
    }
    cameras.clear();
    for (BoardEntry& b : boards) b.board->Stop(0);
    boards.clear();
}

// Shares LayOutSettings with OnPaint, so the children and the painted panels come from the same
// rectangles. A change to the arguments here must be made there too.
void SettingsDlg::DoLayout()
{
    const wxSize c = GetClientSize();
    const SettingsLayout l = LayOutSettings(c.x, c.y, choiceHeight);
    // Children move here, never while painting: moving them from a paint loops on GTK.
    preview->SetSize(ToWx(l.preview));
    laneChoice->SetSize(ToWx(l.laneChoice));
    lprChoice->SetSize(ToWx(l.lprChoice));
    startButton->SetSize(ToWx(l.start));
    stopButton->SetSize(ToWx(l.stop));
    pauseButton->SetSize(ToWx(l.pause));
    PlaceScrolled(grid, ToWx(l.grid));
    updateButton->SetSize(ToWx(l.update));
    resetButton->SetSize(ToWx(l.resetWires));
    saveButton->SetSize(ToWx(l.saveExit));
}

void SettingsDlg::OnPaint(wxPaintEvent& event)
{
    // A paint handler must create a wxPaintDC, otherwise the area stays invalid and paint events
    // keep coming on some platforms.
    wxPaintDC dc(this);
    const wxSize c = GetClientSize();
    const SettingsLayout l = LayOutSettings(c.x, c.y, choiceHeight);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(wxPen(wxColour(200, 200, 200), 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(ToWx(l.leftPanel));
    dc.DrawRectangle(ToWx(l.rightPanel));
    event.Skip();
}

void SettingsDlg::OnSize(wxSizeEvent& event)
{
    if (saveButton) DoLayout();   // once every child exists
    // The panels depend on the window size, so the whole window is repainted, not only the newly
    // exposed part.
    Refresh(false);
    event.Skip();
}

void SettingsDlg::SetSamplingButtons(bool sampling)
{
    startButton->Enable(!sampling);
    stopButton->Enable(sampling);
    // Resets the label as well, so stopping while paused does not leave "Restart Sampling" for the
    // next run.
    pauseButton->SetLabel("Pause Sampling");
    pauseButton->Enable(sampling);
}

void SettingsDlg::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_START_SAMPLING:
        StartSampling();
        break;
    case ID_STOP_SAMPLING:
        StopSampling();
        break;
    case ID_PAUSE_SAMPLING:
        TogglePause();
        break;
    case ID_UPDATE:
        // Applies everything but the alive board and pin, and the dialog stays open.
        ApplyGrid(false);
        break;
    case ID_RESET_WIRES: {
        // Clears only the working line. The saved one changes when the grid is applied, so closing
        // without saving brings it back.
        StopLine line = tracker->GetStopLine();
        line.defined = 0;
        tracker->SetStopLine(line);
        break;
    }
    case ID_SAVE_EXIT:
        CloseDevices();
        // The only path that applies the alive board and pin too. It ends with result 1, like a
        // close answered with yes.
        ApplyGrid(true);
        EndModal(1);
        break;
    }
    event.Skip();
}

void SettingsDlg::StartSampling()
{
    const int laneIndex = laneChoice->GetSelection();
    // With no lane selected the index is -1, so the sign is tested before the cast to an unsigned
    // type.
    if (laneIndex < 0 || static_cast<size_t>(laneIndex) >= lanes.size()) return;
    const LaneEntry& lane = lanes[static_cast<size_t>(laneIndex)];
    CameraEntry* entry = nullptr;
    for (auto& c : cameras)
        if (c->name == lane.cameraName) entry = c.get();   // the last camera of that name
    if (!entry) {
        wxMessageBox("Cannot find video source", wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return;
    }
    // Everything the entry needs is set before its StartSampling call at the end, including a
    // pause left from an earlier run.
    entry->paused = 0;
    entry->x1 = lane.x1, entry->x2 = lane.x2, entry->y1 = lane.y1, entry->y2 = lane.y2;
    entry->minCharHeight = lane.minCharHeight;
    entry->maxCharHeight = lane.maxCharHeight;
    entry->useTemplate = lane.useTemplates;
    const int lprIndex = lprChoice->GetSelection();
    // These values stay when no reader is selected, so sampling then starts without a reader
    // index.
    entry->lprName = "NO LPR";
    entry->lprIndex = -1;
    if (lprIndex >= 0 && static_cast<size_t>(lprIndex) < lprLoader.GetCount()) {
        // The loader creates readers by their type, the name the choice shows may differ.
        entry->lprName = lprLoader.GetPrototypeType(static_cast<size_t>(lprIndex));
        entry->lprIndex = lprIndex;
    }
    entry->StartSampling(viewer, &lprLoader, tracker->TickClock());
    SetSamplingButtons(true);
}

// Goes through every camera entry, skips those not sampling, and clears the pause so that the next
// start begins running.
void SettingsDlg::StopSampling()
{
    for (auto& c : cameras) {
        if (!c->sampling) continue;
        c->StopSampling();
        c->Camera()->Stop();
        c->Camera()->Release();
        c->paused = 0;
    }
    SetSamplingButtons(false);
}

void SettingsDlg::TogglePause()
{
    for (auto& c : cameras) {
        if (!c->sampling) continue;
        // The label is chosen from the state before the flip: a running camera gets "Restart
        // Sampling" and is then paused.
        pauseButton->SetLabel(c->paused ? "Pause Sampling" : "Restart Sampling");
        c->paused = !c->paused;
        c->SetPaused(c->paused);
    }
}

// With yes, the grid's pending edit must be accepted before anything is applied or closed. With
// no, the grid is not read and the result is 0.
void SettingsDlg::OnClose(wxCloseEvent& event)
{
    const bool save = wxMessageBox("Save parameters?", "Warning", wxYES_NO, this) == wxYES;
    if (save && !AcceptGridForm(grid)) {
        // The refused value stays in its row, the dialog stays open.
        if (event.CanVeto()) event.Veto();
        return;
    }
    if (save) {
        // Leaves the alive board and pin as the tracker has them; only "Save & Exit" changes
        // those.
        ApplyGrid(false);
    } else {
        // Back to the line saved last; what an "Update" applied stays applied.
        tracker->SetStopLine(tracker->settings.savedStop);
    }
    CloseDevices();
    EndModal(save ? 1 : 0);
}

void SettingsDlg::OnPreviewUpdate(wxThreadEvent&)
{
    // The paint shows the latest picture, whatever came after this message.
    tracker->PreviewAnnounceHandled();
    preview->Refresh(false);
    // Asking once per preview message lets the lamps follow the picture without a timer of their
    // own. The answer arrives in OnPinStates.
    PostPinStateRequest(GetParent(), this);
}

void SettingsDlg::OnPinStates(wxThreadEvent& event)
{
    // Uses the tracker's settings, not the grid's, so a newly picked pin shows on the lamps only
    // after it has been applied. Green has no pin of its own here; it comes out of ReadPinLamps.
    const SignalSettings& s = tracker->settings;
    PinWatch watch;
    watch.redBoard = s.redBoard;
    watch.redPin = s.redPin;
    watch.yellowBoard = s.yellowBoard;
    watch.yellowPin = s.yellowPin;
    const PinLamps l = ReadPinLamps(event.GetString(), watch);
    preview->SetLights(l.red, l.yellow, l.green);
}

}  // namespace signalwatch
