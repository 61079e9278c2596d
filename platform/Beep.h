#pragma once
// Stand-in for the PC speaker: one line on the error stream.
void PlatformBeep(int freq, int ms);
