#pragma once
// Ids of the messages that worker threads and dialogs queue to the main window,
// and the one event type that carries them.
#include <wx/event.h>
#include "DorvApi.h"

enum {
    ID_LPR_RESULT = 6000,
    // A settings dialog's own grab thread has a new picture for its view.
    ID_SAMPLE_READY = 6009,
    ID_PREVIEW_UPDATE = ID_SAMPLE_READY,
    ID_NEW_FRAME = 6090,
    ID_CAMERAS_CHANGED = 6091,
    ID_INTEGRATORS_CHANGED = 6092,
    ID_SAMPLING_CHANGED = 6093,
    ID_LANES_CHANGED = 6094,
    ID_DB_STATUS = 6095,
    ID_PROCESSORS_CHANGED = 6096,
    ID_TRIGGERS_CHANGED = 6097,
    ID_CONFIG_CHANGED = 6098,
    ID_CAMERA_LIST_CHANGED = 6099,
    ID_RUNTIME_LINK_FAILED = 6100,
    ID_RUNTIME_LINK_DONE = 6101,
    ID_PIN_STATE_REQUEST = 15999
};

// A thread event: its string is copied deeply, so it may be queued from any thread.
wxDECLARE_EXPORTED_EVENT(DORV_API, DORV_EVT_MESSAGE, wxThreadEvent);

// Queue a message to a window from any thread (nothing happens for a null sink).
DORV_API void PostDorvMessage(wxEvtHandler* sink, int id, int value);
DORV_API void PostDorvMessage(wxEvtHandler* sink, int id, const wxString& text);
