/*
 * Keeps the installed clock in an atomic pointer it doesn't own; null selects Clock::System().
 */
#include "PipelineClock.h"

#include <atomic>

namespace {
std::atomic<Clock*> gClock{nullptr};
}

Clock& PipelineClock()
{
    Clock* c = gClock.load();
    return c ? *c : Clock::System();
}

void SetPipelineClock(Clock* clock) { gClock.store(clock); }
