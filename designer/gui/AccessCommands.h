#pragma once
// The designer's login and access lock on the main window: Login Parameters, Block Window
// and the access-lock timer's tick. All on the GUI thread.
#include <cstdint>

class MyFrame;

// Login Parameters: the User Access dialog, then "apar.dat"; Block Window follows the lock.
void RunLoginParameters(MyFrame& frame);
// Block Window: the login, when the lock is on; a refused login closes the window.
void RunBlockWindow(MyFrame& frame);
// The access-lock timer's tick at the given time: the login once nothing was done for the
// lock's time-out, and not while a modal dialog is open; a refused login closes the window.
void RunAccessTimer(MyFrame& frame, std::uint32_t now);
// Counts every key and click of the program's windows (dialogs of plug-ins included) as
// activity while on; calls nest, one per main window.
void WatchUserActivity(bool on);
// True when more than timeoutHours passed from lastActivity to now (ticks wrap modulo 2^32).
bool AccessLockDue(std::uint32_t lastActivity, std::uint32_t now, std::int32_t timeoutHours);
