#pragma once
// The plate of one vehicle decided by consensus over its buffered reads.
#include <cstdint>
#include <vector>
#include <wx/string.h>

struct BufferedRead {
    wxString plate;
    wxString info;
    int weight = 0;
    int frameNumber = 0;
    int centreY = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct PlateGroup {
    wxString plate;
    int count = 0;
};

struct ConsensusRules {
    int minRecurrence = 3;
    int minCharDifference = 1;
    int samePlateTimeoutSeconds = 500;
};

// Characters of a that b lacks, whatever their positions (each character of b used once).
int CountUnmatchedChars(const wxString& a, const wxString& b);

// The winning plate, or empty when there is no transit to report. history holds at most the
// last winner; sinceLastTransitMs is the signed time since the last reported transit.
// direction: given as set; with 2 (Automatic) it is resolved from the reads' plate centres.
wxString FindConsensus(const std::vector<BufferedRead>& reads, const ConsensusRules& rules,
                       std::vector<PlateGroup>& history, std::int32_t sinceLastTransitMs, int& direction);
