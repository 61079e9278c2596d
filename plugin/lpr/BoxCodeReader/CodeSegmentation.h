#pragma once
// A candidate scaled so that its characters are 32 pixels high and cut again into character
// boxes: horizontal codes (one or two rows) from their dark detail, stacked codes from two grey
// levels between their stroke and ground means.
#include <opencv2/core.hpp>
#include "CodeRecords.h"

// Height of the characters after normalisation.
constexpr int kNormalHeight = 32;

// Width in percent of the height, integer.
inline int PercentAspect(int w, int h) { return h > 0 ? 100 * w / h : 0; }

// Fills candidate.normBoxes (and the normalised images) for a horizontal candidate. False when
// the candidate ends without a code: no enhanced crop, a zero size, or fewer than 4 boxes.
bool SegmentHorizontal(CodeCandidate& candidate, float runningAspect);
// The same for a stacked candidate.
bool SegmentVertical(CodeCandidate& candidate);

// The steps of the segmentation, on boxes in the normalised images.
// Boxes wider than 1.7 times the running aspect are halved (the right half appended); the two
// halves share a splitPair number.
void SplitWideBoxes(CodeBoxes& boxes, float runningAspect);
// The two halves of one split box, left before right; and the box they were.
bool SplitHalves(const CodeBox& left, const CodeBox& right);
CodeBox Rejoined(const CodeBox& left, const CodeBox& right);
// Pieces inside the boxes' extent that together make a character of height n and an aspect
// below 1.2 times the running aspect are appended as boxes; the second piece of a pair goes.
void JoinPieces(CodeBoxes& boxes, CodeBoxes& pieces, int n, float runningAspect);
// Two rows when the boxes span more than 1.7 mean heights; the lower half gets row 1.
int AssignRows(CodeBoxes& boxes);
// A box that holds exactly one other, smaller box is a frame round that character (the check
// digit in its painted box) and goes.
void RemoveFrames(CodeBoxes& boxes);
// A box wholly inside another: the inner one goes when it is at most 75 % as high, else the
// outer one.
void RemoveContained(CodeBoxes& boxes);
// Neighbours in one row that overlap become their union (vertical: along y).
void MergeOverlaps(CodeBoxes& boxes, bool vertical);
// Narrow neighbours at most 6 pixels apart become one box when that comes closer to the
// running aspect.
void JoinNarrowNeighbours(CodeBoxes& boxes, float runningAspect);
