#pragma once
// The 12-byte time stamp a camera writes over the first bytes of each delivered frame:
// AA BB day month(0-11) yearHi yearLo hour minute second msHi msLo checksum, local time.
#include <cstddef>
#include <optional>
#include <wx/datetime.h>
#include "DorvApi.h"

constexpr int kFrameStampSize = 12;

DORV_API void WriteFrameStamp(unsigned char* dst, const wxDateTime& frameTime);

// The capture time of a frame whose first bytes hold a stamp, or none. A stamp counts only
// when the frame holds its 12 bytes, the marker and the checksum (the 8-bit sum of
// the first eleven bytes, never 0) match, and every field is a real local date and time.
DORV_API std::optional<wxDateTime> ReadFrameStamp(const unsigned char* frame, std::size_t frameBytes);
