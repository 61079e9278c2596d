#pragma once
// Finding the regions of a grey search window that may hold a container code: enhancement,
// character-like components, vertical and horizontal grouping, one contrast per code, the
// cut to the characters and the straightening of horizontal codes.
#include <vector>
#include <opencv2/core.hpp>
#include "CodeRecords.h"

// The working images of one run, all of the window's size.
struct CodeWorkImages {
    cv::Mat plain;      // the grey window, untouched
    cv::Mat enhanced;   // strokes darkened, ground lightened
    cv::Mat detail;     // dark detail of the enhanced image
    cv::Mat binary;     // detail above 6
};

// Size of the smoothing: the mean of the height limits, made odd.
int SmoothingSize(int minHeight, int maxHeight);
// Gaussian blur of size k minus the image, saturated at 0: dark detail comes out bright.
cv::Mat DarkDetail(const cv::Mat& grey, int k);
// Each pixel g becomes g - 3 * (d - 5), clamped to 0..255, d the detail pixel.
void EnhanceStrokes(cv::Mat& grey, const cv::Mat& detail);
// Steps from the grey window to the binary image. False when an image cannot be made.
bool MakeWorkImages(const cv::Mat& grey, int minHeight, int maxHeight, CodeWorkImages& images);

// More character-sized components than this make a window texture, not text: it gives none,
// so that the grouping steps after it stay bounded.
constexpr size_t kMaxCodeComponents = 1500;

// Boxes of the components (their outer contours) with minHeight <= h <= maxHeight and an
// aspect code 128 * w / h from 6 to 192; none when there are more than kMaxCodeComponents.
CodeBoxes FindCodeComponents(const cv::Mat& cleanBinary, int minHeight, int maxHeight);

// Vertical clusters of components sorted by y (top first).
CodeClusters ClusterVertically(const CodeBoxes& byY);
// Which components, sorted by x, have a row or column neighbour.
std::vector<bool> KeepNeighbours(const CodeBoxes& byX);
// Horizontal clusters of the kept components, sorted by x.
CodeClusters ClusterHorizontally(const CodeBoxes& byX, const std::vector<bool>& kept);
// Joins later clusters into earlier ones where together they come closer to eleven members.
void MergeClusters(CodeClusters& clusters);

// A candidate for cluster: region around the union box (clamped to the window), crops of the
// working images and the member boxes in region coordinates.
bool MakeCandidate(const CodeCluster& cluster, const CodeBoxes& comps, const CodeWorkImages& images,
                   bool vertical, CodeCandidate& candidate);

// Stroke and ground means of every box, then only the boxes of the largest contrast cluster.
void SelectContrast(CodeCandidate& candidate);
// Cuts the region (but not the plain grey crop) to the boxes with a margin.
void CutToBoxes(CodeCandidate& candidate);
// Turns a horizontal candidate's crops so that the boxes' top edge lies level.
void Straighten(CodeCandidate& candidate);

// Steps one to eleven of a run on a search window (8-bit grey, or RGB made grey by its
// weights): the candidates before they are read, appended. False when the window is empty or
// of another kind, or a working image cannot be made.
bool FindCodeCandidates(const cv::Mat& window, int minHeight, int maxHeight, CodeCandidates& candidates);
