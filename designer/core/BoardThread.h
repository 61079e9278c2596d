#pragma once
// Couples the I/O boards with the integrators and post-processors: every 25 ms it hands the
// pin states to them and applies the pin commands they return. Joinable: Delete waits for
// the running cycle's pause to end and the thread to stop.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "DorvApi.h"

class Clock;

class DORV_API BoardThread {
public:
    explicit BoardThread(Clock& clock);
    ~BoardThread();
    BoardThread(const BoardThread&) = delete;
    BoardThread& operator=(const BoardThread&) = delete;

    void Run();
    void Delete();
    // One cycle without the pause.
    void RunCycle();

private:
    void Entry();

    Clock& clock_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};
