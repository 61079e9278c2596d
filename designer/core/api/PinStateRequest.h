#pragma once
// The pin-state request: a settings dialog asks the pane that opened it for the boards'
// current pin states, and the pane answers with the pin text. Both travel as
// DORV_EVT_MESSAGE with id ID_PIN_STATE_REQUEST. The request holds the dialog only weakly,
// so an answer to a dialog that closed in the meantime goes nowhere.
// Everything here runs on the GUI thread (weak references are not thread-safe).
#include <wx/event.h>
#include <wx/string.h>
#include "DorvApi.h"
#include "MessageIds.h"

// Queues the request to pane on behalf of dialog. Nothing happens for a null pane or dialog,
// nor while the dialog's last request to that pane waits for its answer (that answer carries
// the states as they are when the pane answers): a dialog that asks on every picture never
// piles requests up on a busy pane.
DORV_API void PostPinStateRequest(wxEvtHandler* pane, wxEvtHandler* dialog);

// The dialog that asked, or null when the event carries no request or the dialog is gone.
DORV_API wxEvtHandler* PinStateRequester(const wxThreadEvent& request);

// Queues the answer (the pin text as the event's string) to the requester while it lives;
// true when it was queued.
DORV_API bool AnswerPinStateRequest(const wxThreadEvent& request, const wxString& pinText);
