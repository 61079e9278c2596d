/*
 * Runs the settings dialog around one trigger record: the constructor creates the project's
 * cameras and boards and then the controls, and Start Sampling gives the chosen lane's camera a
 * grab thread. That thread fills the record and announces frames, which arrive in OnMessage and
 * lead to a repaint of the view. Drawing and removing an area act on the live record at once,
 * while grid values wait for the hooks' Apply. Save and Exit, closing and the destructor all go
 * through ReleaseDevices, which ends the thread before its camera is deleted.
 */
#include "SettingsDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>

#include "BoardPlugin.h"
#include "CameraPlugin.h"
#include "CameraPluginManager.h"
#include "DeviceLoaders.h"
#include "DialogLayout.h"
#include "FrameworkSettings.h"
#include "GrabThread.h"
#include "GridForm.h"
#include "MessageIds.h"
#include "PinStateRequest.h"
#include "PluginBoardManager.h"
#include "TextFit.h"

namespace trigger {

// Defined here, where GrabThread is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to delete the thread.
CameraEntry::CameraEntry() = default;
CameraEntry::~CameraEntry() = default;
CameraEntry::CameraEntry(CameraEntry&&) noexcept = default;
CameraEntry& CameraEntry::operator=(CameraEntry&&) noexcept = default;

void SettingsHooks::GridChanged(wxPropertyGridEvent& event, wxPropertyGrid&, const std::vector<BoardEntry>&)
{
    event.Skip();
}

void SettingsHooks::PinAnswer(const wxString&, ViewFrame&) {}

namespace {
wxRect ToWx(const PictureRect& r) { return wxRect(r.left, r.top, r.width, r.height); }
void Place(wxWindow* w, const PictureRect& r) { w->SetSize(ToWx(r)); }
}  // namespace

SettingsDlg::SettingsDlg(wxWindow* parent, const wxString& description, TriggerRecord& record, SettingsHooks& hooks,
                         Clock& clock)
    : record_(record), hooks_(hooks), clock_(clock)
{
    {
        // The measurement starts afresh.
        std::lock_guard<std::mutex> image(record_.imageLock);
        // With no previous image, MeasureMotion takes the next image as its own predecessor, so
        // the first value is 0 and not a difference from an old scene.
        record_.previousAreaImage.release();
        record_.differenceImage.release();
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, "Trigger Settings", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    const ViewStyle style = hooks_.Style();
    view_ = new ViewFrame(this, record_, style, "LiveView");
    hiddenView_ = new ViewFrame(this, record_, style, "CameraViewer");
    hiddenView_->Hide();

    // Read before the controls are made: the lane choice is filled from lanes_, and BuildGrid gets
    // boards_.
    ReadCameras(description);
    ReadLanes(description);
    ReadBoards(description);

    laneChoice_ = new wxChoice(this, ID_LANE);
    // Rows are added in the order of lanes_, so OnButton can use the selected row directly as an
    // index into it.
    for (const LaneEntry& l : lanes_) laneChoice_->Append(l.name);
    if (!lanes_.empty()) laneChoice_->SetSelection(0);
    choiceHeight_ = FitHeight(laneChoice_, 20);
    start_ = new wxButton(this, ID_START, "Start Sampling");
    stop_ = new wxButton(this, ID_STOP, "Stop Sampling");
    pause_ = new wxButton(this, ID_PAUSE, "Pause Sampling");
    stop_->Disable();
    pause_->Disable();
    grid_ = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                               wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    hooks_.BuildGrid(*grid_, boards_);
    update_ = new wxButton(this, ID_UPDATE, "Update");
    removeArea_ = new wxButton(this, ID_REMOVE_AREA, "Remove Detection Area");
    saveExit_ = new wxButton(this, ID_SAVE_EXIT, "Save && Exit");
    UseGridAsForm(grid_, {update_, saveExit_});

    // The handlers are bound once all the controls exist; DoLayout, which OnSize calls, uses every
    // one of them without a null check.
    Bind(wxEVT_BUTTON, &SettingsDlg::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &SettingsDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &SettingsDlg::OnCharHook, this);
    Bind(DORV_EVT_MESSAGE, &SettingsDlg::OnMessage, this);
    Bind(wxEVT_PG_CHANGED, &SettingsDlg::OnGridChanged, this, ID_GRID);
    Bind(wxEVT_PAINT, &SettingsDlg::OnPaint, this);
    Bind(wxEVT_SIZE, &SettingsDlg::OnSize, this);

    SetSize(800, 600);
    DoLayout();
    Centre(wxBOTH);
}

SettingsDlg::~SettingsDlg() { ReleaseDevices(); }

void SettingsDlg::ReadCameras(const wxString& description)
{
    for (const DescribedCamera& c : ReadDescribedCameras(description)) {
        CameraPlugin* camera = CameraLoader().CreateCamera(c.type);
        // A camera whose plug-in cannot be created is left out; starting a lane that names it then
        // ends in the "Cannot find video source" message.
        if (!camera) continue;
        camera->SetSettings(c.settings);
        CameraEntry e;
        e.name = c.name;
        e.settings = c.settings;
        // A plain pointer that CameraEntry does not delete, so entries can be moved within the
        // vector; ReleaseDevices deletes the camera.
        e.camera = camera;
        cameras_.push_back(std::move(e));
    }
}

void SettingsDlg::ReadLanes(const wxString& description) { lanes_ = ReadDescribedLanes(description); }

void SettingsDlg::ReadBoards(const wxString& description)
{
    for (const DescribedBoard& b : ReadDescribedBoards(description)) {
        BoardPlugin* board = BoardLoader().CreaBoardPlugin(b.type);
        if (!board) continue;
        board->Start(this, b.name, -1);
        boards_.push_back(BoardEntry{b.name, b.type, board});
    }
}

// The camera is started before the thread that pulls frames from it. The thread gets the box as a
// copy, so choosing another lane has no effect until the next start. Its callback uses this dialog
// and runs on the grab thread with the image lock held, so the thread must end before the dialog
// does.
void SettingsDlg::StartSampling(CameraEntry& e)
{
    e.sampling = 1;
    e.camera->Start(hiddenView_);
    const LaneBoxPerMille box{e.lane.x1, e.lane.x2, e.lane.y1, e.lane.y2};
    e.thread = std::make_unique<GrabThread>(e.name, e.camera, box, record_,
                                            [this](const cv::Mat& crop) { hooks_.Measure(crop); }, clock_);
    e.thread->SetPaused(false);
    e.thread->Run();
}

void SettingsDlg::StopSampling(CameraEntry& e)
{
    // Makes a stop without a start harmless, so StopAllSampling can go over all the cameras at any
    // time.
    if (e.sampling != 1) return;
    if (e.thread) {
        // The thread is ended first, as it works with the camera that is stopped and released
        // next.
        e.thread->Stop();
        e.thread.reset();
    }
    e.camera->Stop();
    e.camera->Release();
    e.sampling = 0;
    e.paused = 0;
}

void SettingsDlg::StopAllSampling()
{
    for (CameraEntry& e : cameras_) StopSampling(e);
}

// May be called more than once: the destructor calls it again after a normal exit, finds both
// lists empty and does nothing.
void SettingsDlg::ReleaseDevices()
{
    StopAllSampling();
    for (CameraEntry& e : cameras_) delete e.camera;
    cameras_.clear();
    for (BoardEntry& b : boards_) {
        b.board->Stop(0);
        delete b.board;
    }
    boards_.clear();
}

void SettingsDlg::SetButtons(bool sampling)
{
    start_->Enable(!sampling);
    stop_->Enable(sampling);
    // Sampling may have been stopped while paused, which leaves "Restart Sampling" on the button.
    pause_->SetLabel("Pause Sampling");
    pause_->Enable(sampling);
}

void SettingsDlg::DoLayout()
{
    const wxSize c = GetClientSize();
    const DialogLayout d = LayOutDialog(c.x, c.y, choiceHeight_);
    Place(view_, d.view);
    Place(laneChoice_, d.laneChoice);
    Place(start_, d.startSampling);
    Place(stop_, d.stopSampling);
    Place(pause_, d.pauseSampling);
    PlaceScrolled(grid_, ToWx(d.grid));
    Place(update_, d.update);
    Place(removeArea_, d.removeArea);
    Place(saveExit_, d.saveExit);
}

void SettingsDlg::OnSize(wxSizeEvent& event)
{
    if (view_) DoLayout();
    Refresh(false);
    event.Skip();
}

void SettingsDlg::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize c = GetClientSize();
    const DialogLayout d = LayOutDialog(c.x, c.y, choiceHeight_);
    dc.SetPen(wxPen(wxColour(200, 200, 200)));
    dc.SetBrush(wxBrush(wxColour(0, 0, 0)));
    for (const PictureRect& r : {d.viewPanel, d.controlPanel}) dc.DrawRectangle(r.left, r.top, r.width, r.height);
}

void SettingsDlg::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_START: {
        const int lane = laneChoice_->GetSelection();
        CameraEntry* entry = nullptr;
        if (lane != wxNOT_FOUND && lane < static_cast<int>(lanes_.size()))
            for (CameraEntry& e : cameras_)
                if (e.name == lanes_[lane].cameraName) entry = &e;   // with equal names, the last
        if (!entry) {
            wxMessageDialog(this, "Cannot find video source", "Message", wxOK).ShowModal();
            return;
        }
        if (entry->sampling == 1) return;
        entry->paused = 0;
        // Set before StartSampling, which takes the box from the entry's lane.
        entry->lane = lanes_[lane];
        StartSampling(*entry);
        SetButtons(true);
        break;
    }
    case ID_STOP:
        StopAllSampling();
        SetButtons(false);
        break;
    case ID_PAUSE:
        for (CameraEntry& e : cameras_) {
            if (e.sampling != 1) continue;
            // The label is chosen from the state before the switch: a running camera (paused 0)
            // gets "Restart Sampling" and becomes paused.
            pause_->SetLabel(e.paused ? "Pause Sampling" : "Restart Sampling");
            e.paused = e.paused ? 0 : 1;
            if (e.thread) e.thread->SetPaused(e.paused != 0);
        }
        break;
    case ID_UPDATE:
        hooks_.Apply(*grid_);
        break;
    case ID_REMOVE_AREA:
        if (record_.liveAreaDefined.load() != 0) {
            wxMessageDialog ask(this, "Remove detection area?", "Warning", wxYES_NO);
            if (ask.ShowModal() == wxID_YES) {
                // Locked only after the question is answered: the view can repaint while the
                // message is open, and DrawArea takes this lock on the same thread. Only the flag
                // is cleared, the points stay; it is enough to end the measuring and the outline.
                std::lock_guard<std::mutex> area(record_.areaLock);
                record_.liveAreaDefined = 0;
            }
            view_->Refresh(false);
        }
        break;
    case ID_SAVE_EXIT:
        if (ended_) return;
        // Set before anything is released, so that a later close or a second click does nothing.
        ended_ = true;
        ReleaseDevices();
        hooks_.Apply(*grid_);
        view_->CancelDrawing();
        // The dialog ends with 1 when the parameters were applied and with 0 when they were not.
        EndModal(1);
        break;
    default:
        event.Skip();
    }
}

void SettingsDlg::OnClose(wxCloseEvent& event)
{
    if (ended_) return;
    wxMessageDialog ask(this, "Save parameters?", "Warning", wxYES_NO);
    const bool yes = ask.ShowModal() == wxID_YES;
    // The grid is checked only after a yes; a no closes the dialog whatever is in the rows.
    if (yes && !AcceptGridForm(grid_)) {
        // The refused value stays in its row, the dialog stays open.
        if (event.CanVeto()) event.Veto();
        return;
    }
    ended_ = true;
    view_->CancelDrawing();
    if (yes) {
        hooks_.Apply(*grid_);
    } else {
        std::lock_guard<std::mutex> area(record_.areaLock);
        // Drawing and removing have already changed the live area, so leaving without saving has
        // to put the saved one back.
        RestoreSavedArea(record_);
    }
    ReleaseDevices();
    if (IsModal()) EndModal(yes ? 1 : 0);
}

void SettingsDlg::OnCharHook(wxKeyEvent& event)
{
    // Escape is one more way out: it asks and releases like closing.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close();
        return;
    }
    event.Skip();
}

void SettingsDlg::OnMessage(wxThreadEvent& event)
{
    if (event.GetId() == ID_SAMPLE_READY) {
        // Cleared first, so the grab thread can announce its next frame. Notices left out
        // meanwhile lose nothing, because the view paints whatever crop is in the record at that
        // moment.
        record_.sampleAnnounced = false;
        view_->Refresh(false);
        // Each announced frame also asks for the pin states; the answer comes back to this handler
        // as ID_PIN_STATE_REQUEST.
        PostPinStateRequest(GetParent(), this);
    } else if (event.GetId() == ID_PIN_STATE_REQUEST) {
        hooks_.PinAnswer(event.GetString(), *view_);
    } else {
        event.Skip();
    }
}

void SettingsDlg::OnGridChanged(wxPropertyGridEvent& event) { hooks_.GridChanged(event, *grid_, boards_); }

}  // namespace trigger
