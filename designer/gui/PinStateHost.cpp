#include "PinStateHost.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include "PinStateRequest.h"
#include "Project.h"

bool AnswerPinStateFromProject(const wxThreadEvent& request)
{
    const wxString pinText = TheProject.GetBoardPinStates();
    // A closed dialog waits for deletion and still exists for the weak reference; its
    // answer would reach a window in teardown.
    auto* window = dynamic_cast<wxWindow*>(PinStateRequester(request));
    if (!window || window->IsBeingDeleted() || wxPendingDelete.Member(window) || !wxTopLevelWindows.Find(window))
        return false;
    return AnswerPinStateRequest(request, pinText);
}

void ServePinStateRequests(wxEvtHandler* pane)
{
    pane->Bind(
        DORV_EVT_MESSAGE, [](wxThreadEvent& request) { AnswerPinStateFromProject(request); }, ID_PIN_STATE_REQUEST);
}
