/*
 * Keeps one process-wide clock override in an atomic pointer; null selects Clock::System().
 */
#include "PluginClock.h"

#include <atomic>

namespace {
std::atomic<Clock*> installed{nullptr};
}

Clock& PluginClock()
{
    Clock* c = installed.load();
    return c ? *c : Clock::System();
}

void SetPluginClock(Clock* clock) { installed = clock; }
