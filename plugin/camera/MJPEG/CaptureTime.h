#pragma once
// The time a frame is stamped with: the camera's EXIF capture time when usable, else arrival.
#include <wx/datetime.h>

#include "ExifReader.h"

// Milliseconds of an EXIF sub-second text: its digits are a decimal fraction of a second
// ("250" and "250000" are 250 ms, "5" is 500 ms).
int SubSecondMilliseconds(const std::string& text);

wxDateTime CaptureTime(const ExifRecord& record, const wxDateTime& arrival);
