#pragma once
// Ends running programs by the file name of their executable, as a process list would show
// it: compared without case, only processes of this user, never this process itself.
#include <string>
#include <vector>

// Sends SIGKILL to every matching process and waits for none; returns how many were sent it.
int EndProcessesNamed(const std::vector<std::string>& programNames);
