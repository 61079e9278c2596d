/*
 * Finds the places in a window where dark characters stand in a column or row long enough to be a
 * container code, and cuts out a set of pictures for each. The window becomes an enhanced and a
 * binary image, whose connected components give character boxes. These are clustered twice, sorted
 * by y for vertical codes and then by x for horizontal ones. Clusters of a fitting size become
 * candidates, which are narrowed by contrast, cut close and, if horizontal, levelled. Clusters
 * hold indexes into the box list, so they are valid only until it is sorted again.
 */
#include "CodeCandidates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "ImageHelpers.h"

namespace {

// In 1/128 of width over height: 192 allows a box 1.5 times as wide as it is high, 6 one about a
// twentieth as wide.
constexpr int kMinAspect = 6, kMaxAspect = 192;
// An ISO 6346 code has 11 characters; the range leaves room for lost ones and for stray marks.
constexpr int kMinMembers = 9, kMaxMembers = 14;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

void GrowUnion(CodeCluster& c, const CodeBox& b)
{
    // The far edges are worked out first, because c.w and c.h count from the old c.x and c.y.
    const int x1 = std::max(c.x + c.w, b.x + b.w), y1 = std::max(c.y + c.h, b.y + b.h);
    c.x = std::min(c.x, b.x);
    c.y = std::min(c.y, b.y);
    c.w = x1 - c.x;
    c.h = y1 - c.y;
}

CodeCluster StartCluster(const CodeBox& b, int index)
{
    CodeCluster c;
    c.count = 1;
    c.members.push_back(index);
    c.x = b.x;
    c.y = b.y;
    c.w = b.w;
    c.h = b.h;
    c.meanHeight = b.h;
    return c;
}

// Height and mean may differ by a factor of about 0.7 either way: with a mean of 20, heights 15 to
// 28 fit, 13 and 29 do not.
bool HeightFits(int h, int mean) { return 0.7 * h <= mean && mean < h / 0.7; }

// Means of image over the white and the black pixels of mask inside rect.
void MeansIn(const cv::Mat& image, const cv::Mat& mask, const cv::Rect& rect, int& stroke, int& ground)
{
    const cv::Mat m = mask(rect), im = image(rect);
    cv::Mat inverse;
    cv::bitwise_not(m, inverse);
    stroke = static_cast<int>(MaskedMean(im, m));
    ground = static_cast<int>(MaskedMean(im, inverse));
}

// The largest rectangle from (x, y) of size (w, h) that stays one pixel inside size.
cv::Rect InsideByOne(int x, int y, int w, int h, const cv::Size& size)
{
    // With a width of 100, x = 90 and w = 20 give w = 9, so column 99 stays out. A start past the
    // edge gives size 0, which the callers test for.
    if (x + w > size.width - 1) w = size.width - 1 - x;
    if (y + h > size.height - 1) h = size.height - 1 - y;
    return cv::Rect(x, y, std::max(w, 0), std::max(h, 0));
}

// The output keeps the input's size, so corners turned out of it are lost and uncovered ones
// become 0.
cv::Mat Rotated(const cv::Mat& image, double degrees)
{
    // A picture under 10 pixels either way comes back unturned and shares its pixels with the
    // argument.
    if (image.cols < 10 || image.rows < 10) return image;
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(image.cols / 2, image.rows / 2), degrees, 1.0);
    cv::Mat out;
    cv::warpAffine(image, out, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

} // namespace

// A Gaussian kernel must have an odd size, so an even mean height goes up by one: heights 20 and
// 40 give 31.
int SmoothingSize(int minHeight, int maxHeight)
{
    const int k = (minHeight + maxHeight) / 2;
    return k % 2 == 0 ? k + 1 : k;
}

// Each pixel becomes the amount by which it is darker than its blurred surroundings; lighter
// pixels give 0.
cv::Mat DarkDetail(const cv::Mat& grey, int k)
{
    cv::Mat blurred, detail;
    cv::GaussianBlur(grey, blurred, cv::Size(k, k), 0);
    cv::subtract(blurred, grey, detail);   // saturates at 0
    return detail;
}

// A detail of 5 leaves a pixel alone. More darkens it threefold, so 25 takes off 60, and less
// lightens it, so 0 adds 15; strokes thus move away from their ground.
void EnhanceStrokes(cv::Mat& grey, const cv::Mat& detail)
{
    for (int y = 0; y < grey.rows; ++y) {
        unsigned char* g = grey.ptr<unsigned char>(y);
        const unsigned char* d = detail.ptr<unsigned char>(y);
        for (int x = 0; x < grey.cols; ++x) g[x] = cv::saturate_cast<unsigned char>(g[x] - 3 * (d[x] - 5));
    }
}

bool MakeWorkImages(const cv::Mat& grey, int minHeight, int maxHeight, CodeWorkImages& images)
{
    if (grey.empty() || grey.type() != CV_8UC1) return false;
    const int k = SmoothingSize(minHeight, maxHeight);
    // Guards the blur, which with sigma 0 cannot take a kernel size below 1.
    if (k < 1) return false;
    images.plain = grey.clone();
    // EnhanceStrokes writes in place, and grey may share pixels with the caller's window, so it
    // works on a copy.
    images.enhanced = grey.clone();
    EnhanceStrokes(images.enhanced, DarkDetail(grey, k));
    // Detail is taken again from the enhanced picture, where strokes stand out more. Dark strokes
    // therefore end up white in the binary, from a detail of 7 upwards.
    images.detail = DarkDetail(images.enhanced, k);
    cv::threshold(images.detail, images.binary, 6, 255, cv::THRESH_BINARY);
    return !images.binary.empty();
}

namespace {

// Both ends are inclusive: the width is right - left + 1.
struct ComponentBox {
    int left, top, right, bottom;
    long first;   // the first 2x2 block it touches, in raster order of blocks
};

int Root(std::vector<int>& parent, int l)
{
    while (parent[static_cast<size_t>(l)] != l) {
        // Path halving: each visited label is linked to its grandparent, which keeps later
        // look-ups short.
        parent[static_cast<size_t>(l)] = parent[static_cast<size_t>(parent[static_cast<size_t>(l)])];
        l = parent[static_cast<size_t>(l)];
    }
    return l;
}

// The larger root joins the smaller, so a set's root is its first label in raster order.
int Join(std::vector<int>& parent, int a, int b)
{
    a = Root(parent, a);
    b = Root(parent, b);
    if (a == b) return a;
    if (b < a) std::swap(a, b);
    parent[static_cast<size_t>(b)] = a;
    return a;
}

// The boxes of the 8-connected components of the non-zero pixels, in the order OpenCV's block
// labelling gives them (by the first 2x2 block each touches), which the sorts after rely on for
// ties. Labelled here on the calling thread: OpenCV's labelling runs on its own thread pool,
// which the readers' threads must not share.
std::vector<ComponentBox> ComponentBoxes(const cv::Mat& binary)
{
    std::vector<int> parent(1, 0);   // label 0 is the background
    // A dummy box for the background, so that a label indexes parent and boxes alike.
    std::vector<ComponentBox> boxes(1, ComponentBox{0, 0, -1, -1, 0});
    // Rounded up, so an odd last column gets a block of its own: 5 columns make 3 blocks.
    const long blocksPerRow = (binary.cols + 1) / 2;
    std::vector<int> prev(static_cast<size_t>(binary.cols) + 2, 0), cur(prev.size(), 0);
    for (int y = 0; y < binary.rows; ++y) {
        const unsigned char* row = binary.ptr<unsigned char>(y);
        // After the swap, cur still holds the labels of two rows back, which would otherwise pass
        // as left neighbours.
        std::fill(cur.begin(), cur.end(), 0);
        for (int x = 0; x < binary.cols; ++x) {
            if (!row[x]) continue;
            // cur/prev are shifted by one so the neighbours left of x = 0 and right of the last
            // column read as background.
            const size_t i = static_cast<size_t>(x) + 1;
            int l = 0;
            // These are the four neighbours already labelled; the other four meet this pixel when
            // their own turn comes. Arms of one shape that started with separate labels, as in a
            // V, are joined here.
            for (const int n : {cur[i - 1], prev[i - 1], prev[i], prev[i + 1]})
                if (n) l = l ? Join(parent, l, n) : Root(parent, n);
            if (!l) {
                l = static_cast<int>(parent.size());
                parent.push_back(l);
                // With 5 columns, pixel (3, 2) lies in block 1 * 3 + 1 = 4.
                boxes.push_back(ComponentBox{x, y, x, y, (y / 2) * blocksPerRow + x / 2});
            }
            cur[i] = l;
            ComponentBox& b = boxes[static_cast<size_t>(l)];
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
            // A later pixel can touch an earlier block: after (4, 0) in block 2 comes (3, 1) in
            // block 1.
            b.first = std::min(b.first, (y / 2) * blocksPerRow + x / 2);
        }
        std::swap(prev, cur);
    }
    std::vector<ComponentBox> out;
    std::vector<int> index(parent.size(), -1);
    // Boxes were gathered per label, and labels joined later still have separate ones. They are
    // folded together here, one output box for each root.
    for (size_t l = 1; l < parent.size(); ++l) {
        const int r = Root(parent, static_cast<int>(l));
        const ComponentBox& b = boxes[l];
        if (index[static_cast<size_t>(r)] < 0) {
            index[static_cast<size_t>(r)] = static_cast<int>(out.size());
            out.push_back(b);
            continue;
        }
        ComponentBox& o = out[static_cast<size_t>(index[static_cast<size_t>(r)])];
        o.left = std::min(o.left, b.left);
        o.right = std::max(o.right, b.right);
        o.top = std::min(o.top, b.top);
        o.bottom = std::max(o.bottom, b.bottom);
        o.first = std::min(o.first, b.first);
    }
    // No tie can arise, so an unstable sort will do: the pixels of a 2x2 block all touch each
    // other, and two components therefore never share a block.
    std::sort(out.begin(), out.end(), [](const ComponentBox& a, const ComponentBox& b) { return a.first < b.first; });
    return out;
}

}  // namespace

CodeBoxes FindCodeComponents(const cv::Mat& cleanBinary, int minHeight, int maxHeight)
{
    // The box of each 8-connected component is the box of its outer contour; labelling costs
    // one pass over the window, where tracing every hole of a noisy window took seconds.
    CodeBoxes comps;
    for (const ComponentBox& c : ComponentBoxes(cleanBinary)) {
        const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
        if (!InRange(h, minHeight, maxHeight)) continue;
        // A box 20 wide and 40 high gives 64.
        const int aspect = 128 * w / h;
        if (!InRange(aspect, kMinAspect, kMaxAspect)) continue;
        // One fitting box too many gives up the window with an empty list rather than a partial
        // one, which also bounds the pairwise comparisons that follow.
        if (comps.size() == kMaxCodeComponents) return CodeBoxes();
        CodeBox b;
        b.x = c.left;
        b.y = c.top;
        b.w = w;
        b.h = h;
        b.aspect = aspect;
        comps.push_back(b);
    }
    return comps;
}

// Expects the boxes sorted by y, so that a column grows downwards. The loop over clusters does not
// stop at a match: a box that fits several clusters joins each of them.
CodeClusters ClusterVertically(const CodeBoxes& byY)
{
    CodeClusters clusters;
    for (int i = 0; i < static_cast<int>(byY.size()); ++i) {
        const CodeBox& b = byY[static_cast<size_t>(i)];
        bool joined = false;
        for (CodeCluster& c : clusters) {
            const int centre = b.x + b.w / 2;
            // The box's centre must lie within the cluster's width and its top within one mean
            // height of the cluster. For a cluster at y = 100, 20 high with mean 20, tops from 80
            // to 140 qualify.
            if (!HeightFits(b.h, c.meanHeight) || !InRange(centre, c.x, c.x + c.w) ||
                !InRange(b.y, c.y - c.meanHeight, c.y + c.h + c.meanHeight))
                continue;
            GrowUnion(c, b);
            ++c.count;
            // A running mean in which the newest box weighs half: 20 followed by 24 gives 22.
            c.meanHeight = (c.meanHeight + b.h) / 2;
            c.members.push_back(i);
            joined = true;
        }
        if (!joined) clusters.push_back(StartCluster(b, i));
    }
    return clusters;
}

// Marks the boxes that have at least one plausible neighbour beside, above or below them, so lone
// specks start no row clusters. The result runs parallel to byX, and both must reach
// ClusterHorizontally in the same order.
std::vector<bool> KeepNeighbours(const CodeBoxes& byX)
{
    const size_t n = byX.size();
    std::vector<bool> kept(n, false);
    for (size_t i = 0; i < n; ++i) {
        const CodeBox& b = byX[i];
        const int bx = b.x + b.w / 2, by = b.y + b.h / 2;
        for (size_t j = 0; j < n && !kept[i]; ++j) {
            if (j == i) continue;
            const CodeBox& c = byX[j];
            const int cx = c.x + c.w / 2, cy = c.y + c.h / 2;
            // Beside: c's centre lies within two widths of b on either side and within its height,
            // or b's centre lies within one width of c in the same way.
            const bool rowPlace = (InRange(cx, b.x - 2 * b.w, b.x + 3 * b.w) && InRange(cy, b.y, b.y + b.h)) ||
                                  (InRange(bx, c.x - c.w, c.x + 2 * c.w) && InRange(by, c.y, c.y + c.h));
            // Neighbours in a row must also be of similar height: for b.h = 20, from 16 to 24.
            if (rowPlace && 0.8 * b.h <= c.h && c.h <= 1.2 * b.h) {
                kept[i] = true;
                break;
            }
            // For boxes above or below each other the heights are not compared.
            const bool columnPlace =
                (InRange(cx, b.x, b.x + b.w) && c.y >= b.y - b.h && c.y < b.y + 2 * b.h) ||
                (InRange(bx, c.x, c.x + c.w) && by >= c.y - c.h && by < c.y + 2 * b.h);
            if (columnPlace) kept[i] = true;
        }
    }
    return kept;
}

CodeClusters ClusterHorizontally(const CodeBoxes& byX, const std::vector<bool>& kept)
{
    CodeClusters clusters;
    for (int i = 0; i < static_cast<int>(byX.size()); ++i) {
        if (!kept[static_cast<size_t>(i)]) continue;
        const CodeBox& b = byX[static_cast<size_t>(i)];
        bool joined = false;
        for (CodeCluster& c : clusters) {
            const int m = c.meanHeight;
            if (!HeightFits(b.h, m)) continue;
            // The box, widened by its own width on each side, must reach the cluster widened by
            // one mean height.
            const bool columns = c.x - m <= b.x + 2 * b.w && b.x - b.w <= c.x + c.w + m;
            const int middle = b.y + b.h / 2;
            const int top = std::min(c.y, b.y), bottom = std::max(c.y + c.h, b.y + b.h);
            // The box's middle must fall strictly inside the cluster's height. The cap of three
            // mean heights stops a slanting chain of boxes from growing without end.
            if (!columns || !(c.y < middle && middle < c.y + c.h) || bottom - top > 3 * m) continue;
            GrowUnion(c, b);
            ++c.count;
            c.meanHeight = (m + b.h) / 2;
            c.members.push_back(i);
            joined = true;
        }
        if (!joined) clusters.push_back(StartCluster(b, i));
    }
    return clusters;
}

// Joins parts of one row split by a wide gap, but only if the joint count is nearer to 11 than
// either part's own. Counts 4 and 7 merge; 10 and 2 do not, as 12 is no nearer than 10.
void MergeClusters(CodeClusters& clusters)
{
    for (size_t p = 0; p < clusters.size(); ++p) {
        for (size_t q = p + 1; q < clusters.size();) {
            CodeCluster& P = clusters[p];
            const CodeCluster& Q = clusters[q];
            const int lo = std::min(P.meanHeight, Q.meanHeight), hi = std::max(P.meanHeight, Q.meanHeight);
            const int bottoms = std::abs((P.y + P.h) - (Q.y + Q.h));
            const int together = std::abs(P.count + Q.count - 11);
            const CodeCluster& left = P.x <= Q.x ? P : Q;
            const CodeCluster& right = P.x <= Q.x ? Q : P;
            const int gap = right.x - (left.x + left.w);
            // Both parts also need similar heights, bottoms nearly level and a gap below four
            // character heights. The divisions are integer ones, so a mean height under 4 never
            // merges.
            if (std::abs(P.meanHeight - Q.meanHeight) < lo / 4 && bottoms < lo / 3 &&
                together < std::abs(P.count - 11) && together < std::abs(Q.count - 11) && gap < 4 * hi) {
                const int x1 = std::max(P.x + P.w, Q.x + Q.w), y1 = std::max(P.y + P.h, Q.y + Q.h);
                P.x = std::min(P.x, Q.x);
                P.y = std::min(P.y, Q.y);
                P.w = x1 - P.x;
                P.h = y1 - P.y;
                P.count += Q.count;
                P.meanHeight = (P.meanHeight + Q.meanHeight) / 2;
                P.members.insert(P.members.end(), Q.members.begin(), Q.members.end());
                // The next cluster moves into place q, so q stays as it is. Q refers to a shifted
                // element from here on and must not be used again.
                clusters.erase(clusters.begin() + static_cast<long>(q));
            } else {
                ++q;
            }
        }
    }
}

bool MakeCandidate(const CodeCluster& cluster, const CodeBoxes& comps, const CodeWorkImages& images,
                   bool vertical, CodeCandidate& candidate)
{
    const int W = images.plain.cols, H = images.plain.rows, m = cluster.meanHeight;
    // The margin is one mean height plus 4 pixels at the sides and 4 above and below, clamped to
    // the image: x = 10 with mean 20 starts at 0, not -14.
    const int x0 = std::clamp(cluster.x - m - 4, 0, W - 1), y0 = std::clamp(cluster.y - 4, 0, H - 1);
    const int x1 = std::clamp(cluster.x + cluster.w + m + 4, 0, W - 1);
    const int y1 = std::clamp(cluster.y + cluster.h + 4, 0, H - 1);
    if (x1 <= x0 || y1 <= y0) return false;
    const cv::Rect region(x0, y0, x1 - x0, y1 - y0);
    candidate = CodeCandidate();
    candidate.x = x0;
    candidate.y = y0;
    candidate.w = region.width;
    candidate.h = region.height;
    candidate.vertical = vertical;
    candidate.charHeight = m;
    // Deep copies, because candidates overlap, are altered one by one and outlive the work images.
    candidate.grey = images.plain(region).clone();
    candidate.enhanced = images.enhanced(region).clone();
    candidate.binary = images.binary(region).clone();
    candidate.detail = images.detail(region).clone();
    for (int index : cluster.members) {
        // A copy, moved into the region's coordinates; comps itself stays in window coordinates
        // for the next cluster. It must still be in the order in which it was clustered.
        CodeBox b = comps[static_cast<size_t>(index)];
        b.x -= x0;
        b.y -= y0;
        candidate.boxes.push_back(b);
    }
    return true;
}

// Keeps the largest group of boxes with similar contrast, which drops marks of another paint or
// shade that merely stand in line.
void SelectContrast(CodeCandidate& candidate)
{
    const cv::Size size = candidate.binary.size();
    for (CodeBox& b : candidate.boxes) {
        const int x0 = b.x >= size.width / 2 ? b.x : std::max(b.x - 2, 0);
        const cv::Rect r = InsideByOne(x0, std::max(b.y - 3, 0), b.w + 2, b.h + 6, size);
        // A box without usable room inside the border is not measured and keeps the values it came
        // with.
        if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0) continue;
        MeansIn(candidate.enhanced, candidate.binary, r, b.strokeEnhanced, b.groundEnhanced);
        MeansIn(candidate.grey, candidate.binary, r, b.strokeGrey, b.groundGrey);
    }
    CodeClusters clusters;
    for (int i = 0; i < static_cast<int>(candidate.boxes.size()); ++i) {
        const CodeBox& b = candidate.boxes[static_cast<size_t>(i)];
        // Positive for strokes darker than their ground, since the white pixels of the binary mark
        // the dark strokes.
        const int contrast = b.groundEnhanced - b.strokeEnhanced;
        bool joined = false;
        for (CodeCluster& c : clusters) {
            // The tolerance is 55 percent but at least 45: a group at 100 takes 45 to 155, one at
            // 60 takes 15 to 105.
            const int t = std::max(45, static_cast<int>(0.55 * c.contrast));
            if (contrast < c.contrast - t || contrast > c.contrast + t) continue;
            c.contrast = (c.contrast + contrast) / 2;
            ++c.count;
            c.members.push_back(i);
            joined = true;
        }
        if (!joined) {
            CodeCluster c;
            c.count = 1;
            c.contrast = contrast;
            c.members.push_back(i);
            clusters.push_back(c);
        }
    }
    if (clusters.empty()) return;
    const CodeCluster* best = &clusters.front();
    for (const CodeCluster& c : clusters)
        if (c.count > best->count) best = &c;
    CodeBoxes kept;
    for (int index : best->members) kept.push_back(candidate.boxes[static_cast<size_t>(index)]);
    candidate.boxes = kept;
}

void CutToBoxes(CodeCandidate& candidate)
{
    if (candidate.boxes.empty()) return;
    int left = candidate.boxes[0].x, top = candidate.boxes[0].y, right = 0, bottom = 0;
    for (const CodeBox& b : candidate.boxes) {
        left = std::min(left, b.x);
        top = std::min(top, b.y);
        right = std::max(right, b.x + b.w);
        bottom = std::max(bottom, b.y + b.h);
    }
    const int h = candidate.charHeight;
    // Half a character height is left at the sides and 4 pixels above and below.
    const int x0 = std::max(left - h / 2, 0), y0 = std::max(top - 4, 0);
    const cv::Rect r = InsideByOne(x0, y0, right + h / 2 - x0, bottom + 4 - y0, candidate.enhanced.size());
    // Nothing has been changed yet, so a cut without area leaves the candidate whole.
    if (r.width <= 0 || r.height <= 0) return;
    for (CodeBox& b : candidate.boxes) {
        b.x -= x0;
        b.y -= y0;
    }
    // Added rather than assigned: the candidate's place is in window coordinates, while the cut is
    // relative to the old region.
    candidate.x += x0;
    candidate.y += y0;
    candidate.w = r.width;
    candidate.h = r.height;
    candidate.binary = candidate.binary(r).clone();
    candidate.detail = candidate.detail(r).clone();
    candidate.enhanced = candidate.enhanced(r).clone();
}

void Straighten(CodeCandidate& candidate)
{
    // Only strokes inside the kept boxes survive the mask; dirt between them would otherwise be
    // turned along with the text.
    cv::Mat mask = cv::Mat::zeros(candidate.binary.size(), CV_8UC1);
    std::vector<FitPoint> corners;
    for (const CodeBox& b : candidate.boxes) {
        cv::rectangle(mask, cv::Rect(b.x, b.y, b.w, b.h), cv::Scalar(255), cv::FILLED);
        corners.push_back({static_cast<double>(b.x), static_cast<double>(b.y)});
    }
    cv::Mat masked;
    candidate.binary.copyTo(masked, mask);
    const double slope = FitLine(corners, 2).slope;
    // Close to the true angle for small slopes: 0.1 gives about 5.7 degrees. A row falling to the
    // right has a positive slope, and a positive angle turns it back anticlockwise.
    const double angle = slope * 180 / 3.1415;   // the slope taken as radians
    candidate.binary = Rotated(masked, angle);
    // Interpolation leaves grey edges, so the picture is made pure black and white again.
    cv::threshold(candidate.binary, candidate.binary, 128, 255, cv::THRESH_BINARY);
    candidate.detail = Rotated(candidate.detail, angle);
    candidate.enhanced = Rotated(candidate.enhanced, angle);
    candidate.grey = Rotated(candidate.grey, angle);
    // A slope of 0.3 is about 17 degrees and turns a height of 40 into 41.
    candidate.charHeight = static_cast<int>(candidate.charHeight / std::cos(angle * 3.1415 / 180));
}

// Candidates are appended, never cleared. True only says that the window could be worked on, even
// when nothing was found; false means an unsuitable picture or height range.
bool FindCodeCandidates(const cv::Mat& window, int minHeight, int maxHeight, CodeCandidates& candidates)
{
    if (window.empty() || window.depth() != CV_8U) return false;
    cv::Mat grey;
    if (window.channels() < 2) grey = window;
    else if (window.channels() == 3) cv::cvtColor(window, grey, cv::COLOR_RGB2GRAY);   // crops are RGB
    else if (window.channels() == 4) cv::cvtColor(window, grey, cv::COLOR_RGBA2GRAY);
    else return false;
    CodeWorkImages images;
    if (!MakeWorkImages(grey, minHeight, maxHeight, images)) return false;
    const cv::Mat clean = EraseLongRows(images.binary, maxHeight, 0);
    CodeBoxes comps = FindCodeComponents(clean, minHeight, maxHeight);

    CodeCandidates found;
    // Stable, so boxes at the same y keep the order of the labelling and the clusters come out the
    // same each time.
    std::stable_sort(comps.begin(), comps.end(), [](const CodeBox& a, const CodeBox& b) { return a.y < b.y; });
    for (const CodeCluster& c : ClusterVertically(comps)) {
        CodeCandidate candidate;
        if (c.count >= kMinMembers && c.count <= kMaxMembers && MakeCandidate(c, comps, images, true, candidate))
            found.push_back(std::move(candidate));
    }
    // This reorders the boxes under the vertical clusters, which is harmless because their
    // candidates already hold copies.
    std::stable_sort(comps.begin(), comps.end(), [](const CodeBox& a, const CodeBox& b) { return a.x < b.x; });
    CodeClusters rows = ClusterHorizontally(comps, KeepNeighbours(comps));
    MergeClusters(rows);
    for (const CodeCluster& c : rows) {
        CodeCandidate candidate;
        // The height limit is tested again because merging can make a row taller than clustering
        // allows.
        if (c.count >= kMinMembers && c.count <= kMaxMembers && c.h < 3 * c.meanHeight &&
            MakeCandidate(c, comps, images, false, candidate))
            found.push_back(std::move(candidate));
    }
    for (CodeCandidate& c : found) {
        SelectContrast(c);
        // Counts only the boxes that share the main contrast.
        if (static_cast<int>(c.boxes.size()) < 10) continue;
        CutToBoxes(c);
        // A column has no usable slope of y over x, so vertical candidates stay as they are.
        if (!c.vertical) Straighten(c);
        candidates.push_back(std::move(c));
    }
    return true;
}
