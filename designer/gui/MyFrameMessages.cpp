// The messages worker threads and panes queue to the main window.
#include <wx/aui/framemanager.h>

#include "CameraDlg.h"
#include "CameraPlugin.h"
#include "CameraRunControl.h"
#include "GestioneLane.h"
#include "LaneLPRResult.h"
#include "LPRList.h"
#include "MessageIds.h"
#include "MyFrame.h"
#include "PaneEvents.h"
#include "ProcessorDlg.h"
#include "Project.h"
#include "RefreshThrottle.h"
#include "ResultSummary.h"
#include "ShellHooks.h"
#include "ViewFrame.h"
#include "platform/Tick.h"

namespace {
// At most six or seven repaints a second for the view and ten for the result pane, however fast
// frames arrive.
const std::uint32_t kViewRefreshMs = 150;
const std::uint32_t kResultRefreshMs = 100;
}

// One event type carries many messages, told apart by id. Queued events are handled by the event
// loop on the main thread, so these handlers may touch windows, which worker threads must not.
// OnListsChanged and OnRuntimeLinkResult each serve two ids and look at the id again.
void MyFrame::BindMessages()
{
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnLprResult, this, ID_LPR_RESULT);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnNewFrame, this, ID_NEW_FRAME);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnListsChanged, this, ID_CAMERAS_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnIntegratorsChanged, this, ID_INTEGRATORS_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnSamplingChanged, this, ID_SAMPLING_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnListsChanged, this, ID_LANES_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnDbStatus, this, ID_DB_STATUS);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnProcessorsChanged, this, ID_PROCESSORS_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnTriggersChanged, this, ID_TRIGGERS_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnConfigChanged, this, ID_CONFIG_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnCameraListChanged, this, ID_CAMERA_LIST_CHANGED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnRuntimeLinkResult, this, ID_RUNTIME_LINK_FAILED);
    Bind(DORV_EVT_MESSAGE, &MyFrame::OnRuntimeLinkResult, this, ID_RUNTIME_LINK_DONE);
    // Id 1 updates the shape and id 2 only repaints, so a sender has to pick one of them. The
    // three bindings below name no id and take any.
    Bind(EVT_BROADCAST_ROI_UPDATE, &MyFrame::OnRoiUpdate, this, 1);
    Bind(EVT_BROADCAST_ROI_UPDATE, &MyFrame::OnRoiRepaint, this, 2);
    Bind(EVT_BROADCAST_ROI_CHANGED, &MyFrame::OnRoiChanged, this);
    Bind(EVT_LANE_UPDATE, &MyFrame::OnLaneUpdate, this);
    Bind(EVT_WBLIST_UPDATE, &MyFrame::OnWBListUpdate, this);
}

// The whole result travels as one string and is split here. It goes into the project before the
// list refreshes, so that the new row can show.
void MyFrame::OnLprResult(wxThreadEvent& event)
{
    const ResultSummaryFields f = SplitResultSummary(event.GetString(), wxDateTime::Now());
    TheProject.AddLPRResult(f.plate, f.integratorName, f.imageFile, f.extraText, f.countryId, f.isoCountry,
                            f.direction, f.x, f.y, f.width, f.height, f.time);
    lprList->RefreshList();
}

// An int of 0 means the video view, any other value the result pane. Each has its own tick, so a
// busy one does not hold back the other. Frames that come too early are dropped, not postponed:
// after a view repaint, those at 40, 80 and 120 ms pass unseen and the one at 160 ms paints.
void MyFrame::OnNewFrame(wxThreadEvent& event)
{
    const std::uint32_t now = clock_->Tick();
    if (event.GetInt() == 0) {
        if (RefreshDue(viewRefreshTick, now, kViewRefreshMs)) viewFrame->Refresh(false);
    } else {
        if (RefreshDue(resultRefreshTick, now, kResultRefreshMs)) laneResult->Refresh(false);
    }
}

// Serves camera and lane changes. The camera part runs only for the camera id with an int of 0;
// the lane part runs every time.
void MyFrame::OnListsChanged(wxThreadEvent& event)
{
    if (event.GetId() == ID_CAMERAS_CHANGED && event.GetInt() == 0) {
        // Copied under the lock, which ends with this scope, so that neither the lookup nor
        // StopViewingCamera runs while SelectionMutex is held.
        std::int32_t viewed;
        {
            wxMutexLocker l(SelectionMutex);
            viewed = TheProject.viewedCameraId;
        }
        if (!TheProject.GetCameraById(viewed)) TheProject.StopViewingCamera();
        viewFrame->FillCameraCombo();
        viewFrame->Refresh(false);
    }
    {
        wxMutexLocker l(SelectionMutex);
        // -1 means no lane is shown. Test and reset share one lock, so a holder of SelectionMutex
        // cannot change the id between them.
        if (!TheProject.GetLaneById(TheProject.shownLaneId)) TheProject.shownLaneId = -1;
    }
    gestioneLane->RefreshList();
    laneResult->FillLaneCombo();
}

// The choices are refilled only while the ROI pane is visible, whereas the processors' grid is
// rebuilt in any case.
void MyFrame::OnIntegratorsChanged(wxThreadEvent&)
{
    if (aui.GetPane(gestioneLane).IsShown()) gestioneLane->FillChoices(0);
    if (processorDlg) {
        if (processorDlg->HasPropertyGrid()) processorDlg->DestroyPropertyGrid();
        processorDlg->BuildPropertyGrid();
    }
}

// The int is a camera id; if that camera is gone by now, the message is ignored. New settings
// reach the plug-in only between its Release and the restart, never while it runs.
void MyFrame::OnSamplingChanged(wxThreadEvent& event)
{
    Camera* cam = TheProject.GetCameraById(event.GetInt());
    if (!cam) return;
    CameraStop(*cam);
    // This waits on the main thread, so the windows do not react for these 200 ms.
    clock_->SleepMs(200);
    if (cam->plugin) {
        cam->plugin->Stop();
        cam->plugin->Release();
        cam->plugin->SetSettings(cam->settings);
    }
    // CameraStart starts the plug-in: a second Start would run a second reader.
    CameraStart(*cam, this);
}

void MyFrame::OnDbStatus(wxThreadEvent& event) { lprList->SetDatabaseStatus(event.GetInt()); }

void MyFrame::OnProcessorsChanged(wxThreadEvent&) { processorDlg->RefreshList(); }

void MyFrame::OnTriggersChanged(wxThreadEvent&) { gestioneLane->FillChoices(1); }

void MyFrame::OnConfigChanged(wxThreadEvent& event)
{
    cameraDlg->UpdateSamplingButtons();
    // Skip passes the message on to any further handler.
    event.Skip();
}

void MyFrame::OnCameraListChanged(wxThreadEvent& event)
{
    gestioneLane->FillChoices(2);
    event.Skip();
}

void MyFrame::OnRuntimeLinkResult(wxThreadEvent& event) { hooks_->RuntimeLinkResult(*this, event.GetId(), event.GetInt()); }

// With no pane there is nothing to update, and the message is dropped.
void MyFrame::OnRoiUpdate(wxCommandEvent&)
{
    if (gestioneLane) gestioneLane->UpdateShape();
}

// The true also erases the background, unlike the frequent repaints in OnNewFrame.
void MyFrame::OnRoiRepaint(wxCommandEvent&)
{
    if (viewFrame) viewFrame->Refresh(true);
}

void MyFrame::OnRoiChanged(wxCommandEvent& event)
{
    if (viewFrame) viewFrame->SelectLane(event);
}

void MyFrame::OnLaneUpdate(wxCommandEvent&)
{
    if (gestioneLane) gestioneLane->UpdateShape();
    if (processorDlg) processorDlg->RefreshList();
}

// Takes over the record that the sender attached as client object. An event with none, or with one
// of another type, gives a null cast and changes nothing.
void MyFrame::OnWBListUpdate(wxCommandEvent& event)
{
    auto* settings = dynamic_cast<WBListSettings*>(event.GetClientObject());
    if (!settings) return;
    if (processorDlg)
        processorDlg->ApplyTransitSettings(settings->integratorName, settings->transitDirection,
                                           settings->checkWhitelist, settings->checkBlacklist,
                                           settings->whitelistTolerance, settings->blacklistTolerance);
    // The record came with the event and ends with it.
    event.SetClientObject(nullptr);
    // A wxCommandEvent does not free its client object, so without this each update would leak a
    // record.
    delete settings;
}
