#include "platform/NvrBridge.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
std::mutex gLock;
std::vector<NvrCall> gJournal;

std::string Now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    char text[40];
    const size_t n = strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
    return text;
}

void Record(const char* name, const std::string& args)
{
    NvrCall call{Now(), name, args};
    std::fprintf(stderr, "nvr %s %s(%s)\n", call.time.c_str(), name, args.c_str());
    std::lock_guard<std::mutex> l(gLock);
    gJournal.push_back(std::move(call));
}
}

int VbInit()
{
    Record("VbInit", "");
    return 1;
}

void VbCleanup() { Record("VbCleanup", ""); }

std::vector<NvrCall> NvrJournal()
{
    std::lock_guard<std::mutex> l(gLock);
    return gJournal;
}

void ClearNvrJournal()
{
    std::lock_guard<std::mutex> l(gLock);
    gJournal.clear();
}
