#include "PinStateRequest.h"
#include <map>
#include <wx/weakref.h>

namespace {

// A request in flight: who asked whom.
struct Request {
    wxWeakRef<wxEvtHandler> pane;
    wxWeakRef<wxEvtHandler> dialog;
};

// Requests in flight by serial: the event carries the serial, never the dialog's address,
// so a dialog that is gone (or a new object at its old address) is never answered. A dialog
// has at most one request in flight per pane, so this holds no more entries than there are
// live dialog and pane pairs, however often a dialog asks.
std::map<long, Request>& Requests()
{
    static std::map<long, Request> requests;
    return requests;
}

long nextSerial = 1;

}  // namespace

void PostPinStateRequest(wxEvtHandler* pane, wxEvtHandler* dialog)
{
    if (!pane || !dialog) return;
    auto& requests = Requests();
    for (auto it = requests.begin(); it != requests.end();) {
        // A request whose dialog is gone is never answered; one whose pane is gone went with
        // the pane's queue.
        if (!it->second.dialog || !it->second.pane) {
            it = requests.erase(it);
            continue;
        }
        // Still waiting: the answer to come carries the states as they are when the pane
        // answers, so a second request would only queue the same answer again.
        if (it->second.pane.get() == pane && it->second.dialog.get() == dialog) return;
        ++it;
    }
    long serial = nextSerial++;
    Request& request = requests[serial];
    request.pane = pane;
    request.dialog = dialog;
    auto* ev = new wxThreadEvent(DORV_EVT_MESSAGE, ID_PIN_STATE_REQUEST);
    ev->SetExtraLong(serial);
    wxQueueEvent(pane, ev);
}

wxEvtHandler* PinStateRequester(const wxThreadEvent& request)
{
    if (request.GetId() != ID_PIN_STATE_REQUEST) return nullptr;
    auto& requests = Requests();
    auto it = requests.find(request.GetExtraLong());
    if (it == requests.end()) return nullptr;
    wxEvtHandler* dialog = it->second.dialog.get();
    if (!dialog) requests.erase(it);
    return dialog;
}

bool AnswerPinStateRequest(const wxThreadEvent& request, const wxString& pinText)
{
    wxEvtHandler* dialog = PinStateRequester(request);
    if (!dialog) return false;
    // One answer per request; the dialog may ask again from now on.
    Requests().erase(request.GetExtraLong());
    PostDorvMessage(dialog, ID_PIN_STATE_REQUEST, pinText);
    return true;
}
