/*
 * Makes a write to a closed socket fail with EPIPE instead of raising a fatal signal.
 */
#include "Signals.h"
#include <csignal>

void IgnoreSigpipe()
{
    struct sigaction sa{};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}
