/*
 * Writes each beep as text to stderr and returns without waiting.
 */
#include "Beep.h"
#include <cstdio>

void PlatformBeep(int freq, int ms)
{
    std::fprintf(stderr, "beep %d Hz %d ms\n", freq, ms);
}
