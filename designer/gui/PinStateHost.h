#pragma once
// The host side of the pin-state request, shared by the panes whose items may bring their
// own settings dialogs (triggers, integrators, post-processors): such a dialog asks the
// pane that opened it, and the pane answers with the boards' current pin states.
#include <wx/event.h>

// Answers one request with Project::GetBoardPinStates(), built for every request. The
// answer is queued only while the requester is a live top-level window; true when queued.
bool AnswerPinStateFromProject(const wxThreadEvent& request);

// Makes pane answer every pin-state request that reaches it.
void ServePinStateRequests(wxEvtHandler* pane);
