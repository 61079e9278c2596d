#pragma once
// Picture messages arrive once per frame; a view repaints only when more than interval ms
// passed since its last repaint (tick differences modulo 2^32).
#include <cstdint>

inline bool RefreshDue(std::uint32_t& lastTick, std::uint32_t now, std::uint32_t intervalMs)
{
    if (now - lastTick <= intervalMs) return false;
    lastTick = now;
    return true;
}
