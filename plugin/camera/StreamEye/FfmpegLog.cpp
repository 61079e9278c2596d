/*
 * Sends FFmpeg's log lines to stderr with the user info stripped, using a callback that is
 * installed once per process.
 */
#include "FfmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "UrlUserInfo.h"

namespace {
std::mutex logLock;
// Tells FFmpeg whether the next call starts a new line, so it outlives each call under logLock.
int printPrefix = 1;

void RedactingLog(void* avcl, int level, const char* fmt, va_list vl)
{
    if (level > av_log_get_level()) return;
    char line[2048];
    std::lock_guard<std::mutex> l(logLock);
    av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &printPrefix);
    std::fputs(StripUserInfo(line).c_str(), stderr);
}
}

void InstallRedactingFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(RedactingLog); });
}
