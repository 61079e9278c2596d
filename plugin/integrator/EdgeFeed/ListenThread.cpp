/*
 * Joins a MessageListener to a one-plate slot. The listener uses EdgeMessageComplete to tell when
 * a message has ended and passes its bytes to Deliver, which fills the slot; TakePlate empties it.
 * Run clears the slot before listening, so a plate from an earlier run is not reported.
 */
#include "ListenThread.h"

#include "platform/ConsoleText.h"

#include <cstdio>

#include "PushedReadMessages.h"
#include "Utf8Text.h"

namespace edgefeed {

ListenThread::ListenThread(int port, const wxString& name, std::function<wxString()> current, Clock& clock)
    : originalName(name), currentName(std::move(current))
{
    MessageListener::Config c;
    c.port = port;
    c.peer = "AXIS";
    c.complete = EdgeMessageComplete;
    // The callback holds this object's address, so the listener has to be stopped before the
    // object goes; the destructor does that.
    c.deliver = [this](const std::string& bytes) { Deliver(bytes); };
    listener = std::make_unique<MessageListener>(std::move(c), clock);
}

ListenThread::~ListenThread() { CloseListenSocket(); }

void ListenThread::Run()
{
    plate.Empty();
    listener->Run();
}

void ListenThread::CloseListenSocket() { listener->Stop(); }

wxString ListenThread::TakePlate()
{
    wxString p;
    if (!plate.Take(p, true)) return wxString();
    return p;
}

void ListenThread::Deliver(const std::string& bytes)
{
    // A message without a plate leaves the slot untouched but is still printed below.
    if (const std::optional<std::string> p = EdgePlate(bytes)) {
        wxString replaced;
        if (plate.Replace(wxString::FromUTF8(p->data(), p->size()), replaced))
            fprintf(stderr, "Plate %s replaced before it was reported\n", ToUtf8(replaced).c_str());
        fprintf(stderr, "SEND MSG TO INT ORIGNAME:%s NAME:%s\n", ToUtf8(originalName).c_str(),
                ToUtf8(currentName ? currentName() : wxString()).c_str());
    }
    fprintf(stderr, "%s", ConsoleText(bytes).c_str());
}

} // namespace edgefeed
