/*
 * Reads the frame size limit from the environment on each call.
 */
#include "CameraLimits.h"
#include <cerrno>
#include <cstdlib>

std::int64_t CameraMaxPixels()
{
    const std::int64_t eightK = std::int64_t(7680) * 4320;
    const char* text = std::getenv("DORV_CAMERA_MAX_PIXELS");
    if (!text || !*text) return eightK;
    // strtoll reports overflow through errno, so an older error must be cleared first.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v <= 0) return eightK;
    return v;
}
