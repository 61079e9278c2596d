/*
 * Defines the event type and its two senders; each passes a heap-allocated event to wxQueueEvent,
 * which takes ownership and deletes it after delivery.
 */
#include "MessageIds.h"

wxDEFINE_EVENT(DORV_EVT_MESSAGE, wxThreadEvent);

void PostDorvMessage(wxEvtHandler* sink, int id, int value)
{
    if (!sink) return;
    auto* ev = new wxThreadEvent(DORV_EVT_MESSAGE, id);
    ev->SetInt(value);
    wxQueueEvent(sink, ev);
}

void PostDorvMessage(wxEvtHandler* sink, int id, const wxString& text)
{
    if (!sink) return;
    auto* ev = new wxThreadEvent(DORV_EVT_MESSAGE, id);
    ev->SetString(text);
    wxQueueEvent(sink, ev);
}
