#pragma once
// EdgeFeed's listener: the one-message TCP listener with the edge message's rules; the
// pushed plate waits in its slot until the integrator's next result call. A newer plate
// replaces one not yet taken, and the replaced one is printed.
#include <functional>
#include <memory>
#include <string>
#include <wx/string.h>

#include "MessageListener.h"
#include "ReadSlot.h"

namespace edgefeed {

class ListenThread {
public:
    ListenThread(int port, const wxString& instanceName, std::function<wxString()> currentName,
                 Clock& clock = Clock::System());
    ~ListenThread();

    void Run();
    void CloseListenSocket();
    bool WaitListening() { return listener->WaitListening(); }
    unsigned Connections() const { return listener->Connections(); }
    unsigned Delivered() const { return listener->Delivered(); }

    // The fresh plate, cleared; empty when there is none.
    wxString TakePlate();

private:
    void Deliver(const std::string& bytes);

    wxString originalName;
    std::function<wxString()> currentName;
    ReadSlot plate;
    std::unique_ptr<MessageListener> listener;
};

} // namespace edgefeed
