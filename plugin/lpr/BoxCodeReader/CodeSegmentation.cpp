/*
 * Scales a candidate so that its characters come out about kNormalHeight rows high, makes a
 * reading image with bright strokes and finds one box per character in its thresholded copy.
 * Horizontal candidates go through a chain of repairs: frames dropped, wide boxes halved,
 * fragments joined, rows assigned, then sorting, and only then the steps that compare list
 * neighbours. Vertical candidates form one column, get their grey levels from the measured stroke
 * and ground means, and are neither split nor pieced together. Both leave normBoxes empty when
 * they fail, and otherwise hand it over in reading order.
 */
#include "CodeSegmentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int kMinAspect = 6, kMaxAspect = 192;

// Bounding rectangles of the top-level outer contours.
std::vector<cv::Rect> TopLevelRects(const cv::Mat& binary)
{
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::Mat work = binary.clone();
    // RETR_CCOMP gives two levels: outer contours without a parent, and holes whose parent is the
    // contour around them. The hole of a 0 is therefore dropped, while a digit inside a frame's
    // hole is again top level and gets its own box, which RemoveFrames relies on.
    cv::findContours(work, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Rect> rects;
    for (size_t i = 0; i < contours.size(); ++i)
        if (hierarchy[i][3] < 0) rects.push_back(cv::boundingRect(contours[i]));
    return rects;
}

CodeBox BoxOf(const cv::Rect& r)
{
    CodeBox b;
    b.x = r.x;
    b.y = r.y;
    b.w = r.width;
    b.h = r.height;
    b.aspect = r.height > 0 ? 128 * r.width / r.height : 0;
    return b;
}

cv::Rect RectOf(const CodeBox& b) { return cv::Rect(b.x, b.y, b.w, b.h); }

// Takes over only the row of a; splitPair and the means go back to 0, so a merged box no longer
// passes as half of a split one.
CodeBox Union(const CodeBox& a, const CodeBox& b)
{
    CodeBox u = BoxOf(RectOf(a) | RectOf(b));
    u.row = a.row;
    return u;
}

bool AspectCodeFits(int w, int h)
{
    if (h <= 0) return false;
    const int aspect = 128 * w / h;
    return aspect >= kMinAspect && aspect <= kMaxAspect;
}

// Inside or on the edges of outer.
bool Inside(const CodeBox& inner, const CodeBox& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Size of the normalised images: N rows for a crop of Hc rows whose characters are h high,
// the width keeping the crop's proportions. Empty when either side comes out as zero.
cv::Size NormalSize(const cv::Size& crop, int h)
{
    if (h <= 0 || crop.height <= 0) return cv::Size();
    // A 200 x 40 crop with characters 20 high becomes 320 x 64 when kNormalHeight is 32.
    const int N = crop.height * kNormalHeight / h;
    const int W = static_cast<int>(static_cast<float>(N) * (static_cast<float>(crop.width) / crop.height));
    if (N <= 0 || W <= 0) return cv::Size();
    return cv::Size(W, N);
}

cv::Mat Resized(const cv::Mat& image, const cv::Size& size, int interpolation)
{
    if (image.empty()) return cv::Mat();
    cv::Mat out;
    cv::resize(image, out, size, 0, 0, interpolation);
    return out;
}

} // namespace

void SplitWideBoxes(CodeBoxes& boxes, float runningAspect)
{
    // The count is fixed before the loop, so the right halves appended below are not examined and
    // no box is halved twice. With runningAspect 60 the limit is 102 percent: a 40 x 32 box (125)
    // becomes two boxes 20 wide.
    const size_t count = boxes.size();
    int pair = 0;
    for (size_t i = 0; i < count; ++i) {
        CodeBox& b = boxes[i];
        if (PercentAspect(b.w, b.h) <= 1.7f * runningAspect) continue;
        b.w /= 2;
        b.aspect = 128 * b.w / b.h;
        b.splitPair = ++pair;
        CodeBox right = b;
        right.x = b.x + b.w;
        boxes.push_back(right);
    }
}

// The test above 0 matters because all unsplit boxes share the number 0.
bool SplitHalves(const CodeBox& left, const CodeBox& right)
{
    return left.splitPair > 0 && left.splitPair == right.splitPair && left.row == right.row && left.x < right.x;
}

CodeBox Rejoined(const CodeBox& left, const CodeBox& right) { return Union(left, right); }

void JoinPieces(CodeBoxes& boxes, CodeBoxes& pieces, int n, float runningAspect)
{
    if (boxes.empty()) return;
    int left = boxes[0].x, top = boxes[0].y, right = 0, bottom = 0;
    for (const CodeBox& b : boxes) {
        left = std::min(left, b.x);
        top = std::min(top, b.y);
        right = std::max(right, b.x + b.w);
        bottom = std::max(bottom, b.y + b.h);
    }
    // Grown by one pixel on each side and fixed before joining, so joined boxes do not widen the
    // area in which pieces are accepted.
    const cv::Rect extent(left - 1, top - 1, right - left + 2, bottom - top + 2);
    auto centreInside = [&](const CodeBox& p) {
        const int cx = p.x + p.w / 2, cy = p.y + p.h / 2;
        return cx >= extent.x && cx <= extent.x + extent.width && cy >= extent.y && cy <= extent.y + extent.height;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!centreInside(pieces[i])) continue;
        for (size_t j = 0; j < pieces.size();) {
            if (j == i || !centreInside(pieces[j])) {
                ++j;
                continue;
            }
            const CodeBox u = Union(pieces[i], pieces[j]);
            // For n = 32 and runningAspect 60 the union must be 23 to 45 high and under 72 percent
            // wide. Piece i stays in the list after a join and may pair again; resulting overlaps
            // are left to RemoveContained and MergeOverlaps.
            if (u.h > 0.7 * n && u.h < n / 0.7 && PercentAspect(u.w, u.h) < 1.2f * runningAspect) {
                boxes.push_back(u);
                pieces.erase(pieces.begin() + static_cast<long>(j));
                // Erasing in front of i moves its piece down by one.
                if (j < i) --i;
            } else {
                ++j;
            }
        }
    }
}

int AssignRows(CodeBoxes& boxes)
{
    if (boxes.empty()) return 1;
    int top = boxes[0].y, bottom = 0;
    long long heights = 0;
    for (const CodeBox& b : boxes) {
        top = std::min(top, b.y);
        bottom = std::max(bottom, b.y + b.h);
        heights += b.h;
    }
    const double mean = static_cast<double>(heights) / static_cast<double>(boxes.size());
    // With a mean height of 32 the limit is 54.4. Boxes at y = 0 and y = 40 span 72, so there are
    // two rows; the middle is 36, and the centres 16 and 56 fall on either side of it.
    const int rows = 1.7 * mean < bottom - top ? 2 : 1;
    const int middle = (top + bottom) / 2;
    for (CodeBox& b : boxes) b.row = rows == 2 && b.y + b.h / 2 >= middle ? 1 : 0;
    return rows;
}

// A frame holds exactly one smaller box; a box around several is left to RemoveContained. Boxes of
// equal area do not count, so duplicates cannot drop each other, and erasing waits until all are
// marked so that every count sees the full list.
void RemoveFrames(CodeBoxes& boxes)
{
    for (CodeBox& frame : boxes) {
        int held = 0;
        for (const CodeBox& b : boxes)
            if (&b != &frame && Inside(b, frame) && b.w * b.h < frame.w * frame.h) ++held;
        frame.drop = held == 1;
    }
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const CodeBox& b) { return b.drop; }), boxes.end());
}

void RemoveContained(CodeBoxes& boxes)
{
    for (size_t a = 0; a < boxes.size();) {
        bool outerGone = false;
        for (size_t b = 0; b < boxes.size();) {
            if (b == a) {
                ++b;
                continue;
            }
            const CodeBox& A = boxes[a];
            const CodeBox& B = boxes[b];
            bool dropB = false, dropA = false;
            if (Inside(B, A)) {
                // An inner box up to three quarters as high is taken for a part of the character,
                // a higher one for the character itself. In an outer box 32 high, an inner one of
                // 24 goes, but one of 25 stays and the outer box goes. Of two identical boxes one
                // survives.
                if (B.h <= A.h * 75 / 100) dropB = true;
                else dropA = true;
            } else if (Inside(A, B)) {
                if (A.h <= B.h * 75 / 100) dropA = true;
                else dropB = true;
            }
            if (dropA) {
                boxes.erase(boxes.begin() + static_cast<long>(a));
                outerGone = true;
                break;
            }
            if (dropB) {
                boxes.erase(boxes.begin() + static_cast<long>(b));
                // The box under examination has moved down by one; b already points at the next
                // box.
                if (b < a) --a;
                continue;
            }
            ++b;
        }
        if (!outerGone) ++a;   // else the box now in its place is examined
    }
}

void MergeOverlaps(CodeBoxes& boxes, bool vertical)
{
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        CodeBox& u = boxes[i];
        const CodeBox& v = boxes[i + 1];
        if (u.row != v.row) continue;
        // The list must be sorted along this direction. Boxes that merely touch do not overlap,
        // which keeps the two halves made by SplitWideBoxes apart.
        const bool overlaps = vertical ? v.y < u.y + u.h : v.x < u.x + u.w;
        if (!overlaps) continue;
        u = Union(u, v);
        boxes.erase(boxes.begin() + static_cast<long>(i) + 1);
    }
}

void JoinNarrowNeighbours(CodeBoxes& boxes, float runningAspect)
{
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        CodeBox& u = boxes[i];
        const CodeBox& v = boxes[i + 1];
        if (u.row != v.row || v.x - (u.x + u.w) > 6) continue;
        const int au = PercentAspect(u.w, u.h), av = PercentAspect(v.w, v.h);
        // Both must be clearly narrow, and the union must come closer to the expected aspect than
        // either. At runningAspect 60, two 10 x 40 strokes (25 percent) with a gap of 4 give 24 x
        // 40, exactly 60, and are joined.
        if (au >= 0.8f * runningAspect || av >= 0.8f * runningAspect) continue;
        const CodeBox joined = Union(u, v);
        const float off = std::fabs(PercentAspect(joined.w, joined.h) - runningAspect);
        if (off >= std::fabs(au - runningAspect) || off >= std::fabs(av - runningAspect)) continue;
        u.w = v.x + v.w - u.x;
        u.y = joined.y;
        u.h = joined.h;
        u.aspect = 128 * u.w / u.h;
        u.splitPair = 0;
        boxes.erase(boxes.begin() + static_cast<long>(i) + 1);
    }
}

bool SegmentHorizontal(CodeCandidate& candidate, float runningAspect)
{
    candidate.normBoxes.clear();
    if (candidate.enhanced.empty() || candidate.detail.empty() || candidate.binary.empty()) return false;
    const int h = candidate.charHeight;
    const cv::Size size = NormalSize(candidate.enhanced.size(), h);
    if (size.area() == 0) return false;
    // Character height after scaling, which rounding can leave just below kNormalHeight: h = 30 in
    // 40 rows gives 42 rows and n = 31.
    const int n = h * size.height / candidate.enhanced.rows;

    candidate.reading = Resized(candidate.detail, size, cv::INTER_CUBIC);
    candidate.normBinary = Resized(candidate.binary, size, cv::INTER_CUBIC);
    candidate.normGrey = Resized(candidate.grey, size, cv::INTER_CUBIC);
    candidate.normEnhanced = Resized(candidate.enhanced, size, cv::INTER_CUBIC);
    candidate.reading.convertTo(candidate.reading, CV_8U, 10.0);   // saturates at 255
    // After the factor of 10 this keeps scaled detail above 8. The reading image itself stays grey
    // for the classifier.
    cv::threshold(candidate.reading, candidate.normBinary, 80, 255, cv::THRESH_BINARY);

    CodeBoxes boxes, pieces;
    for (const cv::Rect& r : TopLevelRects(candidate.normBinary)) {
        // For n = 32 this accepts heights of 24 to 49 away from the side edges; other contours
        // more than 2 rows high become pieces for JoinPieces.
        if (r.height >= 0.75 * n && r.height <= n / 0.65 && AspectCodeFits(r.width, r.height) && r.x > 1 &&
            r.x + r.width < size.width - 1)
            boxes.push_back(BoxOf(r));
        else if (r.height > 2)
            pieces.push_back(BoxOf(r));
    }
    RemoveFrames(boxes);   // before a wide frame is halved and its halves joined to the digit
    SplitWideBoxes(boxes, runningAspect);
    JoinPieces(boxes, pieces, n, runningAspect);
    // Counted before the clean-up, so normBoxes may end up with fewer than four.
    if (boxes.size() < 4) return false;
    candidate.rows = AssignRows(boxes);
    // The row term puts the whole upper row before the lower one, so rows must be assigned first.
    std::stable_sort(boxes.begin(), boxes.end(), [](const CodeBox& a, const CodeBox& b) {
        return a.row * 99999 + a.x < b.row * 99999 + b.x;
    });
    RemoveContained(boxes);
    MergeOverlaps(boxes, false);
    JoinNarrowNeighbours(boxes, runningAspect);
    candidate.normBoxes = boxes;
    return true;
}

bool SegmentVertical(CodeCandidate& candidate)
{
    candidate.normBoxes.clear();
    if (candidate.enhanced.empty() || candidate.boxes.empty()) return false;
    long long heights = 0;
    float ground = 0, stroke = 0;
    for (const CodeBox& b : candidate.boxes) {
        heights += b.h;
        ground += static_cast<float>(b.groundEnhanced);
        stroke += static_cast<float>(b.strokeEnhanced);
    }
    const float count = static_cast<float>(candidate.boxes.size());
    const int m = static_cast<int>(heights / static_cast<long long>(candidate.boxes.size()));
    const cv::Size size = NormalSize(candidate.enhanced.size(), m);
    if (size.area() == 0) return false;
    candidate.normEnhanced = Resized(candidate.enhanced, size, cv::INTER_LINEAR);
    candidate.normGrey = Resized(candidate.grey, size, cv::INTER_LINEAR);

    // Grey levels between stroke (dark) and ground: below T is stroke, above L ground.
    const float B = ground / count, S = stroke / count;
    // For ground 200 and stroke 50, L is 170 and T is 80. Between them the level falls linearly
    // from 255 to 0, so 125 becomes 127 and strokes come out bright, as in horizontal candidates.
    const float L = (4 * B + S) / 5, T = (4 * S + B) / 5;
    // Equal means would make the ramp below divide by zero.
    if (T == L) return false;
    candidate.reading.create(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y) {
        const unsigned char* e = candidate.normEnhanced.ptr<unsigned char>(y);
        unsigned char* r = candidate.reading.ptr<unsigned char>(y);
        for (int x = 0; x < size.width; ++x) {
            const float v = e[x];
            if (v < T) r[x] = 255;
            else if (v > L) r[x] = 0;
            else r[x] = cv::saturate_cast<unsigned char>(static_cast<int>((v - L) * 255 / (T - L)));
        }
    }
    cv::threshold(candidate.reading, candidate.normBinary, 128, 255, cv::THRESH_BINARY);

    CodeBoxes boxes;
    for (const cv::Rect& r : TopLevelRects(candidate.normBinary))
        if (r.height >= 24 && r.height <= kNormalHeight / 0.65 && AspectCodeFits(r.width, r.height) && r.x >= 0 &&
            r.x + r.width <= size.width - 1)
            boxes.push_back(BoxOf(r));
    if (boxes.size() < 4) return false;
    // MergeOverlaps compares list neighbours along the column, so the order has to be by y.
    std::stable_sort(boxes.begin(), boxes.end(), [](const CodeBox& a, const CodeBox& b) { return a.y < b.y; });
    RemoveFrames(boxes);
    RemoveContained(boxes);
    MergeOverlaps(boxes, true);
    candidate.rows = 1;
    candidate.normBoxes = boxes;
    return true;
}
