/*
 * Queues events for the main window through TheProject.mainFrameSink; while that is null they are
 * dropped.
 */
#include "PaneEvents.h"

#include "Project.h"

wxDEFINE_EVENT(EVT_BROADCAST_ROI_UPDATE, wxCommandEvent);
wxDEFINE_EVENT(EVT_BROADCAST_ROI_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_LANE_UPDATE, wxCommandEvent);
wxDEFINE_EVENT(EVT_WBLIST_UPDATE, wxCommandEvent);

void PostToMainFrame(wxEventType type, int id)
{
    // wxQueueEvent takes ownership of the event and may be called from any thread.
    if (TheProject.mainFrameSink) wxQueueEvent(TheProject.mainFrameSink, new wxCommandEvent(type, id));
}

// Takes ownership of data in either case: it is deleted here without a sink, otherwise it travels
// with the event and the receiver deletes it, as OnWBListUpdate does.
void PostToMainFrame(wxEventType type, int id, wxClientData* data)
{
    if (!TheProject.mainFrameSink) {
        delete data;
        return;
    }
    auto* event = new wxCommandEvent(type, id);
    event->SetClientObject(data);
    wxQueueEvent(TheProject.mainFrameSink, event);
}
