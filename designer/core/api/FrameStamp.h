#pragma once
// The 12-byte time stamp a camera writes over the first bytes of each delivered frame:
// AA BB day month(0-11) yearHi yearLo hour minute second msHi msLo checksum, local time.
#include <wx/datetime.h>
#include "DorvApi.h"

constexpr int kFrameStampSize = 12;

DORV_API void WriteFrameStamp(unsigned char* dst, const wxDateTime& frameTime);
