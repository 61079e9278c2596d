#pragma once
// Tests for the life of the main window whether the site database can be reached and
// tells the main window each change (ID_DB_STATUS: 1 reachable, 0 not, -1 no server set,
// the last one in every cycle). Joinable: Delete() waits for the cycle in progress.
#include <atomic>

#include <wx/thread.h>

#include "DorvApi.h"
#include "platform/Tick.h"

class Project;
class wxEvtHandler;

class DORV_API CheckDBThread : public wxThread {
public:
    // The clock paces the waits between tests (the system clock in the program).
    explicit CheckDBThread(Clock& clock = Clock::System());
    ~CheckDBThread() override;

    wxEvtHandler* frameSink = nullptr;
    Project* project = nullptr;

    // Tests finished so far (for observers that must wait for the next one).
    unsigned Cycles() const { return cycles_.load(); }

protected:
    ExitCode Entry() override;

private:
    int TestOnce(int dbStatus);

    Clock& clock_;
    std::atomic<unsigned> cycles_{0};
};
