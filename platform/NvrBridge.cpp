/*
 * Each call formats its arguments into one text and passes it to Record, which stamps the time,
 * prints the line and appends it to gJournal. gLock guards the journal alone. The IvBind2 calls
 * also hold gCallLock around Record, so the order is gCallLock first, then gLock; VbInit and
 * VbCleanup take only gLock.
 */
#include "platform/NvrBridge.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace {
std::mutex gLock;
std::vector<NvrCall> gJournal;
// Held for a whole recorder call, so calls from several threads come one at a time.
std::mutex gCallLock;

std::string Now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    char text[40];
    const size_t n = strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // strftime returns the 19 characters it wrote, so the milliseconds go in at text + n: 45678
    // microseconds become ".045".
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
    return text;
}

void Record(const char* name, const std::string& args)
{
    NvrCall call{Now(), name, args};
    std::fprintf(stderr, "nvr %s %s(%s)\n", call.time.c_str(), name, args.c_str());
    // Locked only for the append, so printing does not hold up readers of the journal.
    std::lock_guard<std::mutex> l(gLock);
    gJournal.push_back(std::move(call));
}

// A null text comes out as "", the same as an empty one, because a std::string cannot be built
// from null.
std::string Quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }
const char* Pointer(const void* p) { return p ? "non-null" : "NULL"; }
} // namespace

int VbInit()
{
    Record("VbInit", "");
    return 1;
}

void VbCleanup() { Record("VbCleanup", ""); }

std::vector<NvrCall> NvrJournal()
{
    std::lock_guard<std::mutex> l(gLock);
    // The copy is made under the lock, so the caller can read it while other threads go on
    // recording.
    return gJournal;
}

void ClearNvrJournal()
{
    std::lock_guard<std::mutex> l(gLock);
    gJournal.clear();
}

int IvBind2SendEvent(const char* nvrAddress, int eventNumber, const char* sourceAddress, void* reserved)
{
    std::lock_guard<std::mutex> call(gCallLock);
    // For example, the arguments "a", 3, null and null are journalled as "a", 3, "", NULL.
    Record("IvBind2SendEvent",
           Quoted(nvrAddress) + ", " + std::to_string(eventNumber) + ", " + Quoted(sourceAddress) + ", " + Pointer(reserved));
    return 0;
}

int IvBind2AddBookmark(const char* nvrAddress, const char* cameraAddress, const char* text, void* reserved)
{
    std::lock_guard<std::mutex> call(gCallLock);
    Record("IvBind2AddBookmark",
           Quoted(nvrAddress) + ", " + Quoted(cameraAddress) + ", " + Quoted(text) + ", " + Pointer(reserved));
    return 0;
}

int IvBind2AddBookmark2(const char* nvrAddress, const char* cameraAddress, const char* text, void* reserved, int flag)
{
    std::lock_guard<std::mutex> call(gCallLock);
    Record("IvBind2AddBookmark2", Quoted(nvrAddress) + ", " + Quoted(cameraAddress) + ", " + Quoted(text) + ", " +
                                      Pointer(reserved) + ", " + std::to_string(flag));
    return 0;
}
