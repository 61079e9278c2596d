/*
 * Takes one window through candidate search, segmentation and reading, and appends each candidate
 * that ends with a confidence to the results already held.
 */
#include "DorvBoxCodeReader.h"

#include "CodeCandidates.h"
#include "CodeCharacters.h"
#include "CodeSegmentation.h"

int DorvBoxCodeReader::Process(const cv::Mat& window)
{
    CodeCandidates candidates;
    if (!FindCodeCandidates(window, minHeight, maxHeight, candidates)) return -1;
    for (CodeCandidate& c : candidates) {
        const bool segmented = c.vertical ? SegmentVertical(c) : SegmentHorizontal(c, runningAspect);
        if (!segmented || c.normBoxes.size() < 10) continue;
        ReadCode(c, classifier, runningAspect);
        if (c.confidenceSum == 0) continue;
        // c is moved from, so nothing may read it afterwards.
        results.push_back(std::move(c));
    }
    return 0;
}
