#pragma once
// The network video recorder's SDK calls. No SDK exists here: each call succeeds and is
// journalled (time and arguments) on the error stream and in a journal tests read.
#include <string>
#include <vector>

struct NvrCall {
    std::string time;   // local time "%Y-%m-%d %H:%M:%S.mmm"
    std::string name;   // "VbInit", "VbCleanup"
    std::string args;
};

// Nonzero on success.
int VbInit();
void VbCleanup();

std::vector<NvrCall> NvrJournal();
void ClearNvrJournal();
