// Component refinement and character segmentation of one candidate.
#include "CandidateAnalysis.h"
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include "DorvLPR.h"
#include "ImageHelpers.h"

namespace {

long long SumPixels(const cv::Mat& m) { return m.empty() ? 0 : (long long)cv::sum(m)[0]; }

void SortCharsByX(ArrayComp& v) {
    for (size_t i = 0; i < v.size(); i++)
        for (size_t j = i + 1; j < v.size(); j++)
            if (v[j].x < v[i].x) std::swap(v[i], v[j]);
}

cv::Rect Union(const ComponenteConnessa& a, const ComponenteConnessa& b) {
    int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    int r = std::max(a.x + a.w, b.x + b.w), btm = std::max(a.y + a.h, b.y + b.h);
    return cv::Rect(l, t, r - l, btm - t);
}

// Replaces only the geometry and aspect, so a merged character keeps its other fields. Zero height
// gives aspect 0 here, whereas Aspect1000 gives 1000.
void SetBox(ComponenteConnessa& c, const cv::Rect& r) {
    c.x = r.x; c.y = r.y; c.w = r.width; c.h = r.height;
    c.aspect = r.height > 0 ? r.width * 1000 / r.height : 0;
}

int Aspect1000(int w, int h) { return h > 0 ? w * 1000 / h : 1000; }

std::vector<cv::Rect> TopLevelBoxes(const cv::Mat& image) {
    std::vector<cv::Rect> boxes;
    if (image.empty()) return boxes;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(image.clone(), contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty()) return boxes;
    // RETR_CCOMP puts outer outlines on the top level and holes below them. Climbing to the
    // parent, stepping back to the first sibling and then following the next links visits outer
    // outlines only, so the hole in an O yields no box.
    int first = 0;
    while (first >= 0 && hierarchy[first][3] >= 0) first = hierarchy[first][3];
    while (first >= 0 && hierarchy[first][1] >= 0) first = hierarchy[first][1];
    for (int i = first; i >= 0; i = hierarchy[i][0]) boxes.push_back(cv::boundingRect(contours[i]));
    return boxes;
}

// Overlap merge and narrow merge over consecutive pairs; the merged character is not compared
// again in the same pass.
void OverlapMerge(ArrayComp& chars, int meanH) {
    for (size_t i = 0; i + 1 < chars.size(); i++) {
        ComponenteConnessa& cur = chars[i];
        ComponenteConnessa& next = chars[i + 1];
        // Relies on x order, which is why Segment sorts first: next must start within cur's width.
        if (next.x < cur.x || next.x > cur.x + cur.w) continue;
        cv::Rect u = Union(cur, next);
        int overlap = std::min(std::abs(next.w), std::abs(cur.x + cur.w - next.x));
        // Joins pieces only when the union's height is nearer the mean than either piece's. With
        // meanH 32, pieces 14 and 16 high that together span 32 are off by 18 and 16 against 0, so
        // they merge if the union is also narrower than tall.
        if (u.height > 0 && overlap > 1 && cur.h > 0 && next.h > 0 &&
            std::abs(u.height - meanH) < std::abs(cur.h - meanH) &&
            std::abs(u.height - meanH) < std::abs(next.h - meanH) && u.width * 1000 / u.height < 1000) {
            SetBox(cur, u);
            chars.erase(chars.begin() + i + 1);
        }
    }
}

// Rejoins the halves of a split character, with g as the expected aspect per mille. At g 500, two
// level 8x32 boxes 2 pixels apart have aspect 250 each, under the limit of 350; their 18x32 union
// has 562, off by 62 against an average of 250, so they merge.
void NarrowMerge(ArrayComp& chars, int g) {
    for (size_t i = 0; i + 1 < chars.size(); i++) {
        ComponenteConnessa& cur = chars[i];
        ComponenteConnessa& next = chars[i + 1];
        if (std::abs(next.x - (cur.x + cur.w)) >= 5) continue;
        int a1 = Aspect1000(cur.w, cur.h), a2 = Aspect1000(next.w, next.h);
        if (!(a1 < 0.7 * g && a2 < 0.7 * g)) continue;
        cv::Rect u = Union(cur, next);
        int e = Aspect1000(u.width, u.height);
        if (std::abs(g - e) < (std::abs(g - a1) + std::abs(g - a2)) / 2) {
            SetBox(cur, u);
            chars.erase(chars.begin() + i + 1);
        }
    }
}

// Expects dark characters on a lighter ground. The ground is averaged on the dilated image outside
// the mask, in a box grown by 2 columns and 3 rows per side, the character on the eroded image
// inside it; local maxima for one and minima for the other keep soft stroke edges from shrinking
// the contrast.
void MeasureLevels(ComponenteConnessa& ch, const cv::Mat& mask, const cv::Mat& dilated, const cv::Mat& eroded,
                   const cv::Mat& dark) {
    cv::Mat maskPiece = CropImage(mask, ch.x, ch.y, ch.w, ch.h);
    cv::Mat dilPiece = CropImage(dilated, ch.x - 2, ch.y - 3, ch.w + 4, ch.h + 6);
    cv::Mat bgMask = CropImage(mask, ch.x - 2, ch.y - 3, ch.w + 4, ch.h + 6);
    cv::Mat erPiece = CropImage(eroded, ch.x, ch.y, ch.w, ch.h);
    cv::Mat darkPiece = CropImage(dark, ch.x, ch.y, ch.w, ch.h);
    if (maskPiece.empty() || dilPiece.empty() || bgMask.empty() || erPiece.empty() || darkPiece.empty()) {
        ch.charLevel = ch.backgroundLevel = ch.contrast = 0;
        return;
    }
    cv::bitwise_not(bgMask, bgMask);
    double bg = MaskedMean(dilPiece, bgMask);
    double fg = MaskedMean(erPiece, maskPiece);
    ch.backgroundLevel = (int)std::floor(bg);
    ch.charLevel = (int)std::floor(fg);
    ch.contrast = (int)std::floor(bg - fg);
    ch.darkness = (int)std::floor(MaskedMean(darkPiece, maskPiece));
}

// Adds member's value to every group whose mean accepts it (a value may join several groups),
// updating each mean; a value no group accepts starts a group of its own.
template <class Accepts>
void JoinByValue(ArrayCluster& groups, int member, int value, Accepts accepts) {
    bool joined = false;
    for (ComponentCluster& g : groups) {
        // Tests against the mean as it stands, so the result depends on the order of the values.
        // In DominantAspect a group at 500 takes 400 to 600; once 590 joins, the mean is 545 and
        // the range becomes 436 to 654.
        if (!accepts(g.meanValue, value)) continue;
        g.members.push_back(member);
        g.values.push_back(value);
        long long s = 0;
        for (int v : g.values) s += v;
        g.meanValue = (int)(s / (long long)g.values.size());
        joined = true;
    }
    if (!joined) {
        ComponentCluster g;
        g.members.push_back(member);
        g.values.push_back(value);
        g.meanValue = value;
        groups.push_back(g);
    }
}

}  // namespace

// Averages the largest group of similar aspects, the earlier one on a tie, and also stores the
// result in formFactor. A mean outside 250 to 1000 becomes 500, while an empty list gives 1000.
int DominantAspect(CandidatoTarga& c) {
    c.formFactor = 500;
    ArrayCluster groups;
    for (size_t i = 0; i < c.chars.size(); i++) {
        const int a = Aspect1000(c.chars[i].w, c.chars[i].h);
        JoinByValue(groups, (int)i, a, [](int m, int v) { return m * 8 / 10 <= v && v <= m * 12 / 10; });
    }
    int best = -1;
    for (size_t i = 0; i < groups.size(); i++)
        if (best < 0 || groups[i].members.size() > groups[best].members.size()) best = (int)i;
    int f = best < 0 ? 1000 : groups[best].meanValue;
    if (f > 1000 || f < 250) f = 500;
    c.formFactor = f;
    return f;
}

// Returns 1 with box, crops and component coordinates all moved to the new box, or a negative code
// with c.comps empty.
int RefineComponents(CandidatoTarga& c, const DorvLPR& engine) {
    int n = (int)c.comps.size();
    if (n < 4 || n > 14) { c.comps.clear(); return -2; }
    if (engine.profile.refineRejections) {
        int odd = 0;
        for (const ComponenteConnessa& k : c.comps) {
            int a = k.h > 0 ? k.w * 1000 / k.h : 0;
            if (a < 250 || a > 1500) odd++;
        }
        if (odd * 100 / n > 50) { c.comps.clear(); return -3; }
        int minX = INT32_MAX, minY = INT32_MAX, maxR = INT32_MIN, maxB = INT32_MIN;
        for (const ComponenteConnessa& k : c.comps) {
            minX = std::min(minX, k.x); minY = std::min(minY, k.y);
            maxR = std::max(maxR, k.x + k.w); maxB = std::max(maxB, k.y + k.h);
        }
        long long area = (long long)(maxB - minY + 4) * (maxR - minX + 4);
        // Starts at 100 so that an empty binary crop fails the 60 percent test below.
        double fill = 100.0;
        if (area > 0 && !c.binaryCrop.empty()) {
            cv::Mat mask = cv::Mat(c.binaryCrop.size(), CV_8UC1, cv::Scalar(0));
            cv::rectangle(mask, cv::Point(minX - 2, minY - 2), cv::Point(maxR + 2, maxB + 2), cv::Scalar(255), -1);
            cv::Mat inside;
            cv::bitwise_and(c.binaryCrop, mask, inside);
            // The white share of the box around all components, margin included: 1600 white pixels
            // in an area of 4000 give 40 and pass, 2400 give 60 and reject the candidate as too
            // solid.
            fill = (double)SumPixels(inside) * 100.0 / ((double)area * 255.0);
        }
        if (area <= 0 || (int)fill >= 60) { c.comps.clear(); return -4; }
    }
    for (size_t i = 0; i < c.comps.size();) {
        ComponenteConnessa& k = c.comps[i];
        cv::Mat bin = CropImage(c.binaryCrop, k.x, k.y, k.w, k.h);
        cv::Mat dark = CropImage(c.darknessCrop, k.x, k.y, k.w, k.h);
        if (bin.empty() || dark.empty()) { c.comps.erase(c.comps.begin() + i); continue; }
        long long v = SumPixels(bin) / 255;
        // Here contrast holds the mean darkness under the component's white pixels, which the
        // grouping below reads; MeasureLevels fills the same field differently for c.chars.
        k.contrast = (int)std::floor(MaskedMean(dark, bin));
        float f = (float)std::max<long long>(v, k.area), g = (float)std::min<long long>(v, k.area);
        bool keep;
        if (g <= 0) {
            keep = false;
        } else {
            // Compares the white pixels now in the box with the recorded area. Counts of 150 and
            // 60 differ by 90 at a ratio of 250, so the component stays as a small difference; 400
            // and 190 differ by 210 at a ratio of 210, so it goes.
            int diff = (int)(f - g);
            int ratio = (int)((float)(int)(f * 100) / g);
            if (ratio > 300) keep = false;
            else if (diff <= 100) keep = true;
            else keep = ratio < 200;
        }
        if (keep) i++;
        else c.comps.erase(c.comps.begin() + i);
    }
    ArrayCluster groups;
    for (size_t i = 0; i < c.comps.size(); i++) {
        const int t = c.comps[i].contrast;
        // The proportional range is narrow for faint components, so a difference of 10 is accepted
        // too: a mean of 10 takes 0 to 20 instead of 5 to 15.
        JoinByValue(groups, (int)i, t,
                    [](int o, int v) { return (o / 2 <= v && v <= 3 * o / 2) || std::abs(v - o) <= 10; });
    }
    if (groups.empty()) return -5;
    int best = 0;
    // Weighs size by darkness, so 6 members at mean 40 (240) beat 7 at mean 30 (210).
    for (size_t i = 1; i < groups.size(); i++)
        if ((long long)groups[i].members.size() * groups[i].meanValue >
            (long long)groups[best].members.size() * groups[best].meanValue)
            best = (int)i;
    ArrayComp kept;
    for (int m : groups[best].members) kept.push_back(c.comps[m]);
    c.comps = kept;

    long long sumH = 0;
    for (const ComponenteConnessa& k : c.comps) sumH += k.h;
    int avgH = (int)(sumH / (long long)c.comps.size());
    // Room for characters the components missed: one and a half heights at each side, half a
    // height above and below. An average of 20 gives 30 and 10.
    int C = 3 * avgH / 2, S = avgH / 2;
    int x0 = c.x, y0 = c.y;
    int left = x0 + c.w, right = 0, top = y0 + c.h, bottom = 0;
    for (const ComponenteConnessa& k : c.comps) {
        left = std::min(left, x0 + k.x - C);
        right = std::max(right, x0 + k.x + k.w + C);
        top = std::min(top, y0 + k.y - S);
        bottom = std::max(bottom, y0 + k.y + k.h + S);
    }
    int nx = left, ny = top;
    int nw = right > left ? right - left : 10;
    int nh = bottom > top ? bottom - top : 10;
    if (nx < 0) nx = 0;
    if (ny < 0) ny = 0;
    if (nw < 10) nw = 10;
    if (nh < 10) nh = 10;
    c.meanCharHeight = avgH;
    c.x = nx; c.y = ny; c.w = nw; c.h = nh;
    // Cut again from the frame images, because the new box can reach beyond the old crops.
    c.enhancedCrop = CropImage(engine.enhancedImage, nx, ny, nw, nh);
    c.binaryCrop = CropImage(engine.binaryImage, nx, ny, nw, nh);
    c.darknessCrop = CropImage(engine.darknessImage, nx, ny, nw, nh);
    // Keeps each component at the same frame position: with x0 100 and nx 80, an x of 10 becomes
    // 30.
    for (ComponenteConnessa& k : c.comps) {
        k.x += x0 - nx;
        k.y += y0 - ny;
    }
    return 1;
}

// Needs the crops and meanCharHeight left by RefineComponents. The early exits return 1 with
// c.comps empty, which makes Valid() false; otherwise it returns 0 however few characters remain,
// so the outcome has to be read from c.chars.
int Segment(CandidatoTarga& c, const DorvLPR& engine) {
    const LprProfile& prof = engine.profile;
    int H = c.meanCharHeight;
    if (H < 10 || c.binaryCrop.empty() || c.darknessCrop.empty() || c.enhancedCrop.empty()) {
        c.comps.clear();
        return 1;
    }
    // charHeight keeps the height in frame pixels, while meanCharHeight and the components change
    // to the normalised scale below. A second run on the same candidate would scale them again.
    c.charHeight = H;
    float s = (float)prof.normHeight / (float)H;
    // Products in double: 25 * 1.28f is 31.99999..., which truncates to 31.
    const double sd = s;
    c.meanCharHeight = (int)(H * sd);
    int mch = c.meanCharHeight;
    int W2 = (int)(sd * c.binaryCrop.cols), H2 = (int)(sd * c.binaryCrop.rows);
    if (W2 < 1 || H2 < 1) { c.comps.clear(); return 1; }
    for (ComponenteConnessa& k : c.comps) {
        k.x = (int)(k.x * sd); k.y = (int)(k.y * sd);
        k.w = (int)(k.w * sd); k.h = (int)(k.h * sd);
    }
    cv::Mat bin, dark, grey;
    cv::resize(c.binaryCrop, bin, cv::Size(W2, H2), 0, 0, cv::INTER_CUBIC);
    cv::resize(c.darknessCrop, dark, cv::Size(W2, H2), 0, 0, cv::INTER_CUBIC);
    cv::resize(c.enhancedCrop, grey, cv::Size(W2, H2), 0, 0, cv::INTER_CUBIC);
    // Cubic interpolation leaves intermediate values at the edges, so the image is made two-level
    // again.
    cv::threshold(bin, bin, 128, 255, cv::THRESH_BINARY);
    c.normGrey = grey;

    int A = prof.smoothAperture;
    cv::Mat smooth;
    // Blurring wide, tall and wide again estimates the local ground. Subtracting the grey image
    // from it saturates at 0, so only pixels darker than their surroundings stay positive in
    // normDarkness. GaussianBlur needs an odd aperture.
    cv::GaussianBlur(grey, smooth, cv::Size(A, 3), 0, 0, cv::BORDER_REPLICATE);
    cv::GaussianBlur(smooth, smooth, cv::Size(3, A), 0, 0, cv::BORDER_REPLICATE);
    cv::GaussianBlur(smooth, smooth, cv::Size(A, 3), 0, 0, cv::BORDER_REPLICATE);
    cv::subtract(smooth, grey, c.normDarkness);
    cv::Mat dilated, eroded;
    cv::dilate(grey, dilated, cv::Mat());
    cv::erode(grey, eroded, cv::Mat());

    cv::Mat boxes = cv::Mat(bin.size(), CV_8UC1, cv::Scalar(0));
    for (const ComponenteConnessa& k : c.comps)
        cv::rectangle(boxes, cv::Point(k.x - 1, k.y - 1), cv::Point(k.x + k.w + 1, k.y + k.h + 1), cv::Scalar(255), -1);
    cv::Mat charPixels;
    cv::bitwise_and(bin, boxes, charPixels);
    // The threshold follows the darkness of pixels already believed to be characters: a mean of 50
    // gives 20. The floor of 3 keeps faint noise out when the mean is low, and as the comparison
    // is strict, a pixel needs at least 4.
    int a = (int)std::floor(MaskedMean(c.normDarkness, charPixels));
    int thr = a * 40 / 100;
    if (thr <= 3) thr = 3;
    cv::threshold(c.normDarkness, c.charMask, thr, 255, cv::THRESH_BINARY);

    cv::Mat work = EraseLongColumns(EraseLongRows(c.charMask, mch), mch * 115 / 100);
    c.chars.clear();
    for (const cv::Rect& r : TopLevelBoxes(work)) {
        // Deliberately loose at the bottom, because fragments may still be merged. With mch 32
        // heights from 4 to 38 pass here, but after the merges only 24 to 38 do.
        if (r.height < mch * 15 / 100 || r.height > mch * 12 / 10) continue;
        int asp = r.width * 1000 / r.height;
        if (asp < engine.minAspect || asp > 4000) continue;
        ComponenteConnessa ch;
        SetBox(ch, r);
        c.chars.push_back(ch);
    }
    if (c.chars.size() > 3) SortCharsByX(c.chars);
    // The order matters: stacked pieces are joined first so that they do not distort the dominant
    // aspect, which NarrowMerge then takes as its target. The strict height check comes last, when
    // merging can no longer rescue a piece.
    OverlapMerge(c.chars, mch);
    int g = DominantAspect(c);
    NarrowMerge(c.chars, g);
    for (size_t i = 0; i < c.chars.size();) {
        int h = c.chars[i].h;
        if (h < mch * 75 / 100 || h > mch * 12 / 10) c.chars.erase(c.chars.begin() + i);
        else i++;
    }
    if (c.chars.size() >= 4 && c.chars.size() <= 18) {
        for (ComponenteConnessa& ch : c.chars) MeasureLevels(ch, c.charMask, dilated, eroded, c.normDarkness);
        // Characters of consistent contrast and background.
        ArrayCluster groups;
        for (size_t i = 0; i < c.chars.size(); i++) {
            int ca = c.chars[i].contrast, cb = c.chars[i].backgroundLevel;
            bool joined = false;
            for (ComponentCluster& gr : groups) {
                // Both levels must lie in the group's ranges, which only ever widen. A contrast of
                // 50 opens a group at 25 to 75; when 70 joins, the upper limit becomes 100 and the
                // lower stays 25. A character may join several groups.
                if (gr.contrastMin <= ca && ca <= gr.contrastMax && gr.backgroundMin <= cb && cb <= gr.backgroundMax) {
                    gr.members.push_back((int)i);
                    gr.contrastMin = std::min(gr.contrastMin, (int)std::min(ca - 30.0, 0.6 * ca));
                    gr.contrastMax = std::max(gr.contrastMax, (int)std::max(ca + 30.0, 1.4 * ca));
                    gr.backgroundMin = std::min(gr.backgroundMin, (int)std::min(cb - 30.0, 0.6 * cb));
                    gr.backgroundMax = std::max(gr.backgroundMax, (int)std::max(cb + 30.0, 1.4 * cb));
                    joined = true;
                }
            }
            if (!joined) {
                ComponentCluster gr;
                gr.members.push_back((int)i);
                gr.contrastMin = (int)std::min(ca - 25.0, 0.6 * ca);
                gr.contrastMax = (int)std::max(ca + 25.0, 1.4 * ca);
                gr.backgroundMin = (int)std::min(cb - 25.0, 0.6 * cb);
                gr.backgroundMax = (int)std::max(cb + 25.0, 1.4 * cb);
                groups.push_back(gr);
            }
        }
        for (size_t n = 0; n < groups.size(); n++)
            for (size_t m = n + 1; m < groups.size(); m++) {
                std::vector<int>& nm = groups[n].members;
                int shared = 0;
                for (int v : groups[m].members)
                    if (std::find(nm.begin(), nm.end(), v) != nm.end()) shared++;
                // Groups with four or more common members are taken as one: group n gains the
                // members it lacks, and group m stays in the list unchanged. The contrast range of
                // n is not widened, so the tie-break below still uses its old width.
                if (shared > 3) {
                    std::vector<int> add;
                    for (int v : groups[m].members)
                        if (std::find(nm.begin(), nm.end(), v) == nm.end()) add.push_back(v);
                    nm.insert(nm.end(), add.begin(), add.end());
                }
            }
        size_t best = 0;
        for (size_t i = 1; i < groups.size(); i++) {
            size_t ci = groups[i].members.size(), cb = groups[best].members.size();
            int wi = groups[i].contrastMax - groups[i].contrastMin;
            int wb = groups[best].contrastMax - groups[best].contrastMin;
            if (ci > cb || (ci == cb && wi < wb)) best = i;
        }
        std::vector<int> mem = groups[best].members;
        // Absorbed members were appended out of order; sorting the indices restores the
        // left-to-right order of c.chars.
        std::sort(mem.begin(), mem.end());
        ArrayComp kept;
        for (int m : mem) kept.push_back(c.chars[m]);
        c.chars = kept;

        DominantAspect(c);
        // Three character widths: form factor 500 at height 32 means 16 pixels, so S is 48. A
        // character stays only if another's centre lies within S of its sides. The tests read the
        // unfiltered list, so one removal cannot cause another.
        int S = c.formFactor * mch * 3 / 1000;
        ArrayComp isolatedFree;
        for (size_t i = 0; i < c.chars.size(); i++) {
            const ComponenteConnessa& ch = c.chars[i];
            bool near = false;
            for (size_t j = 0; j < c.chars.size() && !near; j++) {
                if (j == i) continue;
                int cx = c.chars[j].x + c.chars[j].w / 2;
                near = cx >= ch.x - S && cx <= ch.x + ch.w + S;
            }
            if (near) isolatedFree.push_back(ch);
        }
        c.chars = isolatedFree;

        // The text line and the characters off it.
        ArrayComp offLine;
        if (c.chars.size() > 3) {
            auto cxOf = [&](int i) { return c.chars[i].x + c.chars[i].w / 2; };
            auto cyOf = [&](int i) { return c.chars[i].y + c.chars[i].h / 2; };
            std::vector<cv::Point> centres;
            for (int m = 0; m < (int)c.chars.size(); m++) centres.emplace_back(cxOf(m), cyOf(m));
            const ArrayCluster lines = GroupIntoLines(centres, 50, 360);
            size_t bl = 0;
            for (size_t i = 1; i < lines.size(); i++) {
                int spanI = lines[i].members.back() - lines[i].members.front();
                int spanB = lines[bl].members.back() - lines[bl].members.front();
                // The longest line wins; on a tie, the one whose first and last members are closer
                // in index.
                if (lines[i].count > lines[bl].count || (lines[i].count == lines[bl].count && spanI < spanB)) bl = i;
            }
            std::vector<int> lineMembers = lines[bl].members;
            if (lineMembers.size() >= 3) {
                std::vector<FitPoint> pts;
                for (int k : lineMembers) pts.push_back({(double)cxOf(k), (double)cyOf(k)});
                c.middleLine = FitLine(pts);
                for (int m = 0; m < (int)c.chars.size(); m++) {
                    if (std::find(lineMembers.begin(), lineMembers.end(), m) != lineMembers.end()) continue;
                    // Picks up characters whose centre is within 4 pixels of the fitted line. The
                    // line is not fitted again, and these are appended, so onLine may no longer
                    // run left to right.
                    if (std::abs((int)(c.middleLine.slope * cxOf(m) + c.middleLine.intercept) - cyOf(m)) <= 4)
                        lineMembers.push_back(m);
                }
            }
            ArrayComp onLine;
            for (int k : lineMembers) onLine.push_back(c.chars[k]);
            // Collected before c.chars is replaced, because the line's indices refer to the old
            // list.
            for (int m = 0; m < (int)c.chars.size(); m++)
                if (std::find(lineMembers.begin(), lineMembers.end(), m) == lineMembers.end())
                    offLine.push_back(c.chars[m]);
            c.chars = onLine;
        }

        c.rowCount = 0;
        if (c.chars.size() > 2) {
            long long sumH = 0;
            int minX = INT32_MAX, maxR = INT32_MIN;
            for (const ComponenteConnessa& ch : c.chars) {
                sumH += ch.h;
                minX = std::min(minX, ch.x);
                maxR = std::max(maxR, ch.x + ch.w);
            }
            int avgH = (int)(sumH / (long long)c.chars.size());
            double b = c.middleLine.intercept, k = c.middleLine.slope;
            // Intercepts of the bands where a second row may lie, parallel to the middle line,
            // with y growing downwards. For an intercept of 100 and an average height of 32 on a
            // level line, the upper band is 36 to 84 and the lower 116 to 164, each with 3 pixels
            // of tolerance.
            float upTop = (float)(b - 2 * avgH), upBottom = (float)(b - avgH / 2);
            float lowTop = (float)(b + avgH / 2), lowBottom = (float)(b + 2 * avgH);
            for (ComponenteConnessa& ch : c.chars) ch.row = 1;
            c.rowCount = 1;
            ArrayComp upper, lower;
            for (ComponenteConnessa ch : offLine) {
                if (ch.x < minX - avgH / 2 || ch.x + ch.w > maxR + avgH / 2) continue;
                double L = (double)(ch.x + ch.w / 2) * k;
                bool hOk = ch.h >= 0.75 * avgH && ch.h <= 1.25 * avgH;
                if (hOk && ch.y >= (int)(L + upTop) - 3 && ch.y + ch.h <= (int)(L + upBottom) + 3) upper.push_back(ch);
                else if (hOk && ch.y >= (int)(L + lowTop) - 3 && ch.y + ch.h <= (int)(L + lowBottom) + 3)
                    lower.push_back(ch);
            }
            // One stray character does not make a row. Only the larger side is added, the upper
            // one on a tie, and rows are numbered from the top, so an upper row turns the main
            // line into row 2.
            if (upper.size() >= 2 || lower.size() >= 2) {
                c.rowCount = 2;
                if (upper.size() < lower.size()) {
                    for (ComponenteConnessa ch : lower) { ch.row = 2; c.chars.push_back(ch); }
                } else {
                    for (ComponenteConnessa& ch : c.chars) ch.row = 2;
                    for (ComponenteConnessa ch : upper) { ch.row = 1; c.chars.push_back(ch); }
                }
            }
        }

        if (c.chars.size() >= 4 && c.chars.size() <= 11) {
            int minX = c.w, minY = c.h, maxR = 0, maxB = 0;
            for (const ComponenteConnessa& ch : c.chars) {
                minX = std::min(minX, ch.x); minY = std::min(minY, ch.y);
                maxR = std::max(maxR, ch.x + ch.w); maxB = std::max(maxB, ch.y + ch.h);
            }
            // Away from the image edges, characters from 40 to 240 give left 24 and width 232.
            // They then run from 16 to 216 in the crop, and the bounds 14 and 218 lie 2 pixels
            // outside them.
            int left = minX - 16, top = minY - 6, width = maxR - minX + 32, height = maxB - minY + 12;
            int margin = 14, right = maxR - minX + 18;
            if (left < 0) { margin = minX - 2; left = 0; }
            if (top < 0) top = 0;
            if (left + width >= W2) { right += W2 - width - left; width = W2 - left; }
            if (top + height >= H2) height = H2 - top;
            c.normGrey = CropImage(c.normGrey, left, top, width, height);
            c.charMask = CropImage(c.charMask, left, top, width, height);
            c.normDarkness = CropImage(c.normDarkness, left, top, width, height);
            for (ComponenteConnessa& ch : c.chars) { ch.x -= left; ch.y -= top; }
            // Maps the trimmed box back to frame pixels: at scale 1.28, a left of 24 moves c.x
            // from 100 to 118. The characters are shifted to the new crop, but c.comps is not.
            c.x = (int)(left / sd + c.x);
            c.y = (int)(top / sd + c.y);
            c.w = (int)(width / sd);
            c.h = (int)(height / sd);
            c.leftBound = margin;
            c.rightBound = right;
        }
    }
    // More than 18 characters skipped the whole block above, so they carry no levels or rows.
    if (c.chars.size() >= 18) c.chars.clear();
    return 0;
}
