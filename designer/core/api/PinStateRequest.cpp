#include "PinStateRequest.h"
#include <map>
#include <wx/weakref.h>

namespace {

// Requests in flight by serial: the event carries the serial, never the dialog's address,
// so a dialog that is gone (or a new object at its old address) is never answered.
std::map<long, wxWeakRef<wxEvtHandler>>& Requesters()
{
    static std::map<long, wxWeakRef<wxEvtHandler>> requesters;
    return requesters;
}

long nextSerial = 1;

// Requests whose pane went away are never read: forget their dialogs once those are gone.
void ForgetClosedDialogs()
{
    auto& requesters = Requesters();
    for (auto it = requesters.begin(); it != requesters.end();)
        it = it->second ? std::next(it) : requesters.erase(it);
}

}  // namespace

void PostPinStateRequest(wxEvtHandler* pane, wxEvtHandler* dialog)
{
    if (!pane || !dialog) return;
    ForgetClosedDialogs();
    long serial = nextSerial++;
    Requesters()[serial] = dialog;
    auto* ev = new wxThreadEvent(DORV_EVT_MESSAGE, ID_PIN_STATE_REQUEST);
    ev->SetExtraLong(serial);
    wxQueueEvent(pane, ev);
}

wxEvtHandler* PinStateRequester(const wxThreadEvent& request)
{
    if (request.GetId() != ID_PIN_STATE_REQUEST) return nullptr;
    auto& requesters = Requesters();
    auto it = requesters.find(request.GetExtraLong());
    if (it == requesters.end()) return nullptr;
    wxEvtHandler* dialog = it->second.get();
    if (!dialog) requesters.erase(it);
    return dialog;
}

bool AnswerPinStateRequest(const wxThreadEvent& request, const wxString& pinText)
{
    wxEvtHandler* dialog = PinStateRequester(request);
    if (!dialog) return false;
    // One answer per request.
    Requesters().erase(request.GetExtraLong());
    PostDorvMessage(dialog, ID_PIN_STATE_REQUEST, pinText);
    return true;
}
