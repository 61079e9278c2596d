#pragma once
// VegaFeed's listener: the one-message TCP listener with the read message's rules; each
// element found goes to its slot (with its console line), then the integrator's result
// operation runs on this thread and its summary is dropped.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <wx/string.h>

#include "IntegratorPlugin.h"
#include "MessageListener.h"
#include "PushedReadMessages.h"
#include "ReadSlot.h"

class ListenThread {
public:
    // currentName: the integrator's instance name now (for the console lines).
    ListenThread(IntegratorPlugin* integrator, int port, const wxString& instanceName,
                 std::function<wxString()> currentName, Clock& clock = Clock::System());
    ~ListenThread();

    void Run();
    // Closes the listening socket and ends the thread, waiting for it.
    void CloseListenSocket();
    bool WaitListening() { return listener->WaitListening(); }

    bool TakeText(int field, wxString& out, bool clear) { return slots[static_cast<size_t>(field)].Take(out, clear); }
    bool TakeRect(SlotRect& out, bool clear) { return rect.Take(out, clear); }

    // Stores what a complete message holds and prints its lines (the listener's parse step).
    void StoreMessage(const std::string& bytes);

private:
    void Deliver(const std::string& bytes);

    IntegratorPlugin* integrator;
    wxString originalName;
    std::function<wxString()> currentName;
    std::array<ReadSlot, kVegaTextFieldCount> slots;
    ReadRectSlot rect;
    std::unique_ptr<MessageListener> listener;
};
