#pragma once
// The container code engine: finds code candidates in a grey search window, reads them and
// keeps those with a right ISO 6346 check digit as results until they are cleared. All state
// is per instance, so that lanes read at the same time.
#include <opencv2/core.hpp>
#include "CharClassifier.h"
#include "CodeRecords.h"
#include "CodeTemplateList.h"

class DorvBoxCodeReader {
public:
    // Appends the codes read in window (8-bit grey, or RGB). -1 when the window is empty or of
    // another kind, or a working image cannot be made; else 0.
    int Process(const cv::Mat& window);
    void ClearResults() { results.clear(); }
    int ResultCount() const { return static_cast<int>(results.size()); }

    int minHeight = 0, maxHeight = 0;         // character height limits in pixels
    float runningAspect = 50.0f;              // character width in percent of its height
    CharClassifier classifier;
    CodeCandidates results;
    ArrayTemplates templates;                 // kept for the life of the reader; not consulted
};
