#pragma once
// The plain transit file: tagged text in UTF-8 holding the transits of one transfer with
// their image lists. Clients parse it; its layout is fixed.
#include <string>
#include <wx/datetime.h>
#include "TransitRecord.h"

class TransitFile {
public:
    // The opening part up to QUERYTIME.
    static std::string Header(int numTransits, const wxDateTime& from, const wxDateTime& to,
                              const wxDateTime& queryTime);
    // One TRANSIT block with its OCR and scene image blocks.
    static std::string TransitBlock(const TransitRecord& transit);
    static std::string Footer();
};
