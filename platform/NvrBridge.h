#pragma once
// The network video recorder's SDK calls. No SDK exists here: each call succeeds and is
// journalled (time and arguments) on the error stream and in a journal tests read; no
// recorder is ever contacted.
#include <string>
#include <vector>

struct NvrCall {
    std::string time;   // local time "%Y-%m-%d %H:%M:%S.mmm"
    std::string name;   // "VbInit", "VbCleanup", "IvBind2SendEvent", ...
    std::string args;
};

// Nonzero on success.
int VbInit();
void VbCleanup();

// The recorder's event and bookmark calls. Serialised: one call at a time, each journalled
// with its arguments as passed ("NULL" for the reserved pointer); the result is 0.
int IvBind2SendEvent(const char* nvrAddress, int eventNumber, const char* sourceAddress, void* reserved);
int IvBind2AddBookmark(const char* nvrAddress, const char* cameraAddress, const char* text, void* reserved);
int IvBind2AddBookmark2(const char* nvrAddress, const char* cameraAddress, const char* text, void* reserved,
                        int flag);

std::vector<NvrCall> NvrJournal();
void ClearNvrJournal();
