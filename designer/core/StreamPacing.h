#pragma once
// Pacing and size of the live streams that the grab and lane threads feed.
#include <cstdint>
#include "DorvApi.h"

// Stream picture of a W x H frame: halved for frameDim 1, quartered for 2, else full size;
// each side then rounded down to an even number.
DORV_API void StreamSize(int W, int H, int frameDim, int& streamW, int& streamH);

// Frame period in ms: 1000 / fps, or 100 ms when fps is 0 or less.
inline std::uint32_t StreamPeriodMs(int fps) { return fps > 0 ? static_cast<std::uint32_t>(1000 / fps) : 100u; }

// Whether a stream frame is due at now; when it is, moves next on by one period, kept within
// [now, now + period]. All comparisons are modulo 2^32 so the tick wrap is harmless.
// dueAtEqual: a frame is due when now equals next (lanes) or only once now has passed it (cameras).
DORV_API bool StreamFrameDue(std::uint32_t now, std::uint32_t& next, std::uint32_t period, bool dueAtEqual);
