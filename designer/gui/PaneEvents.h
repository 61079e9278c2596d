#pragma once
// The event types with which panes tell the main window about changes between panes,
// queued on the main window as command events.
#include <wx/clntdata.h>
#include <wx/event.h>

// Id 1: a camera was renamed or a lane polygon was drawn; id 2: repaint the video view.
wxDECLARE_EVENT(EVT_BROADCAST_ROI_UPDATE, wxCommandEvent);
// Another lane was selected in the lane editing pane; the int is its id.
wxDECLARE_EVENT(EVT_BROADCAST_ROI_CHANGED, wxCommandEvent);
// An integrator was renamed.
wxDECLARE_EVENT(EVT_LANE_UPDATE, wxCommandEvent);
// An integrator was modified; its client data is a WBListSettings the event owns.
wxDECLARE_EVENT(EVT_WBLIST_UPDATE, wxCommandEvent);

// The list settings of one integrator, for the post-processor pane.
class WBListSettings : public wxClientData {
public:
    wxString integratorName;
    wxString transitDirection;
    wxString checkWhitelist;
    wxString checkBlacklist;
    wxString whitelistTolerance;
    wxString blacklistTolerance;
};

// Queues one of the events above on the main window itself (TheProject.mainFrameSink): a
// floating pane's parent is not the main window. Nothing when there is none.
void PostToMainFrame(wxEventType type, int id);
// The same with client data, which belongs to the event (destroyed when there is no main
// window); the main window's handler frees it.
void PostToMainFrame(wxEventType type, int id, wxClientData* data);
