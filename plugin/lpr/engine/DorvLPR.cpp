/*
 * Finds plate candidates in an image and turns them into matched texts. ProcessImage drives the
 * stages: dark strokes are separated from their surroundings, connected components of character
 * size are collected and grouped into candidates, and each candidate is refined, read, matched and
 * compared with the others for overlap. The stages hand data on through the engine's images,
 * components and candidates, so their order is fixed. Component search and candidate analysis may
 * use threads, which are joined before the shared lists change; reading and matching run on the
 * calling thread. The engine owns the candidates until ClearResults or its destructor deletes
 * them.
 */
#include "DorvLPR.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <opencv2/imgproc.hpp>
#include "CandidateAnalysis.h"
#include "ImageHelpers.h"

DorvLPR::DorvLPR(const LprProfile& p) : profile(p) {}

DorvLPR::~DorvLPR() { ClearResults(); }

// The list holds owning pointers, so any pointer a caller took from it is dangling after this
// call.
int DorvLPR::ClearResults() {
    for (CandidatoTarga* c : candidates) {
        c->ReleaseImages();
        delete c;
    }
    candidates.clear();
    return 0;
}

// The minimum of 10 also keeps the height non-zero where SearchComponents divides by it. A maximum
// below the minimum is replaced by the minimum plus 10.
void DorvLPR::NormaliseHeights() {
    if (minCharHeight < 10) minCharHeight = 10;
    if (maxCharHeight < minCharHeight) maxCharHeight = minCharHeight + 10;
}

// Compares each pixel with a blurred neighbourhood about the size of a character, which makes the
// result independent of slow changes in lighting.
int DorvLPR::Preprocess(const cv::Mat& input) {
    if (input.channels() > 1) cv::cvtColor(input, greyImage, cv::COLOR_BGR2GRAY);
    else greyImage = input.clone();
    // Gaussian kernel sizes must be odd. Heights of 10 and 40 give 30 and 15, and the even 30
    // becomes 31. k2 is taken from k1 before that step.
    int k1 = (minCharHeight + 2 * maxCharHeight) / 3;
    int k2 = k1 / 2;
    if (k1 % 2 == 0) k1++;
    if (k2 % 2 == 0) k2++;
    cv::Mat blur;
    cv::GaussianBlur(greyImage, blur, cv::Size(k1, k2), 0, 0, cv::BORDER_REPLICATE);
    // The subtraction saturates at 0, so only pixels darker than their surroundings remain, and
    // dark ink becomes bright.
    cv::subtract(blur, greyImage, darknessImage);
    enhancedImage.create(greyImage.size(), CV_8UC1);
    for (int y = 0; y < greyImage.rows; y++) {
        const unsigned char* g = greyImage.ptr<unsigned char>(y);
        const unsigned char* b = blur.ptr<unsigned char>(y);
        unsigned char* e = enhancedImage.ptr<unsigned char>(y);
        for (int x = 0; x < greyImage.cols; x++) {
            // Pushes a pixel away from its local mean by the square root of the difference, so
            // weak contrast gains relatively more: 100 in surroundings of 116 becomes 96.
            // Differences of one level are left alone as noise.
            int d = (int)b[x] - (int)g[x];
            double v = g[x];
            if (d > 1) v = g[x] - std::sqrt((double)d);
            else if (d < -1) v = g[x] + std::sqrt((double)-d);
            e[x] = (unsigned char)std::clamp((int)v, 0, 255);
        }
    }
    // From here on greyImage holds the enhanced picture, as a copy of its own.
    greyImage = enhancedImage.clone();
    cv::threshold(darknessImage, binaryImage, 3.0, 255, cv::THRESH_BINARY);
    return 0;
}

// Collects the outer contours that have the height and proportions of a character. xOffset is
// added to x, so a search in a band yields coordinates of the whole image.
void DorvLPR::SearchComponents(const cv::Mat& image, int minH, int maxH, int minAsp, int xOffset, ArrayComp& out) {
    out.clear();
    if (image.empty()) return;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(image.clone(), contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty()) return;
    // Outer contours, in the order of the top level.
    int first = 0;
    while (first >= 0 && hierarchy[first][3] >= 0) first = hierarchy[first][3];
    while (first >= 0 && hierarchy[first][1] >= 0) first = hierarchy[first][1];
    // Follows the links to the next contour on the same level, so holes, which are children, are
    // passed over.
    for (int i = first; i >= 0; i = hierarchy[i][0]) {
        cv::Rect r = cv::boundingRect(contours[i]);
        if (r.height < minH || r.height > maxH) continue;
        // Width per mille of height: 20 by 40 gives 500. The upper limit of 2000 means at most
        // twice as wide as high, which the look-ahead in FindComponents relies on.
        int asp = r.width * 1000 / r.height;
        if (asp < minAsp || asp > 2000) continue;
        ComponenteConnessa c;
        c.x = r.x + xOffset;
        c.y = r.y;
        c.w = r.width;
        c.h = r.height;
        c.aspect = c.w * 1000 / c.h;
        c.area = (int)std::floor(cv::contourArea(contours[i], false));
        out.push_back(c);
    }
}

// Fills components from the whole image or, with bandSearch, from four overlapping bands whose
// duplicates are removed by the position of the left edge.
void DorvLPR::FindComponents(const cv::Mat& lineFree) {
    components.clear();
    if (!profile.bandSearch) {
        SearchComponents(lineFree, minCharHeight, maxCharHeight, minAspect, 0, components);
        return;
    }
    // Four bands of q columns (the columns from 4q on are not searched). A band keeps the
    // components whose left edge lies in it and looks past its right border far enough to see
    // them whole: a character cut at a border would be two short pieces that break the plate's
    // row, and whether a plate is read would depend on where the read window sits. The one
    // column left of the band shows which components began in the band before.
    const int q = lineFree.cols / 4, end = 4 * q;
    const int reach = 2 * maxCharHeight + 2;  // wider than any component the filter keeps
    cv::Mat bands[4];
    int from[4] = {0, 0, 0, 0}, to[4] = {0, 0, 0, 0};
    ArrayComp found[4];
    for (int b = 0; b < 4; b++) {
        if (q < 2 || lineFree.rows < 2) continue;  // a band this thin cannot be cut: nothing found
        from[b] = std::max(0, b * q - 1);
        // With q = 200 and a maximum height of 40, band 1 covers columns 199 to 481 and keeps the
        // components that start at 200 to 399.
        to[b] = std::min(end, (b + 1) * q + reach);
        bands[b] = CropImage(lineFree, from[b], 0, to[b] - from[b], lineFree.rows);
    }
    // A failure on a band's thread is handed to this thread after the join.
    std::exception_ptr failed[4];
    // Each call touches only its own slot of found and failed, so the threads need no lock. An
    // exception must not leave a thread's function, since that would end the program.
    auto search = [&](int b) {
        try {
            SearchComponents(bands[b], minCharHeight, maxCharHeight, minAspect, from[b], found[b]);
            ArrayComp& f = found[b];
            // Another band's components, and pieces cut at the look-ahead's edge (wider than
            // any character, but a piece of them may pass the filter).
            f.erase(std::remove_if(f.begin(), f.end(),
                                   [&](const ComponenteConnessa& c) {
                                       return c.x < b * q || c.x >= (b + 1) * q || (to[b] < end && c.x + c.w >= to[b]);
                                   }),
                    f.end());
        } catch (...) {
            failed[b] = std::current_exception();
        }
    };
    if (profile.threaded) {
        std::vector<std::thread> threads;
        for (int b = 0; b < 4; b++) {
            try {
                threads.emplace_back(search, b);
            } catch (const std::system_error&) {
                search(b);  // no thread to be had: do the band here
            }
        }
        for (std::thread& t : threads) t.join();
    } else {
        for (int b = 0; b < 4; b++) search(b);
    }
    // Rethrown only after all joins: destroying a joinable thread would end the program.
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
    // Joined in band order, so the list does not depend on which thread finished first.
    for (int b = 0; b < 4; b++) components.insert(components.end(), found[b].begin(), found[b].end());
}

namespace {

// Half-open intervals: 0 to 5 and 5 to 9 only touch and do not overlap.
bool Overlaps(int a1, int a2, int b1, int b2) { return a1 <= b1 ? b1 < a2 : a1 < b2; }

// True when q's centre lies within p's height and no more than two widths of p beyond either side.
bool CentreIn(const ComponenteConnessa& p, const ComponenteConnessa& q) {
    int cx = q.x + q.w / 2, cy = q.y + q.h / 2;
    return cx >= p.x - 2 * p.w && cx <= p.x + 3 * p.w && cy >= p.y && cy <= p.y + p.h;
}

// Heights are compared with p's in both cases, but the second allows a wider range. For p.h = 40
// they are 32 to 48 and 30 to 50; for small characters the fixed 4 pixels take over, so p.h = 10
// accepts 6 to 14. Once the first centre test holds, its height test decides alone.
bool IsNeighbour(const ComponenteConnessa& p, const ComponenteConnessa& q) {
    if (CentreIn(p, q))
        return q.h >= std::min(p.h - 4.0, 0.8 * p.h) && q.h <= std::max(p.h + 4.0, 1.2 * p.h);
    if (CentreIn(q, p))
        return q.h >= std::min(p.h - 4.0, 0.75 * p.h) && q.h <= std::max(p.h + 4.0, 1.25 * p.h);
    return false;
}

}  // namespace

// Quadratic exchange sort, meant for short lists. Elements with equal x may change their order.
template <class T>
static void SortByX(std::vector<T>& v) {
    for (size_t i = 0; i < v.size(); i++)
        for (size_t j = i + 1; j < v.size(); j++)
            if (v[j].x < v[i].x) std::swap(v[i], v[j]);
}

// Decides whether enough members of a cluster lie on one text line. A cluster that fails has its
// members cleared; one that passes keeps all of them, including those off the line.
void DorvLPR::CheckLine(ComponentCluster& cl, const ArrayComp& comps) {
    auto centre = [&](int m, int* cx, int* cy) {
        const ComponenteConnessa& c = comps[m];
        *cx = c.x + c.w / 2;
        *cy = c.y + c.h / 2;
    };
    std::vector<cv::Point> centres;
    for (int m : cl.members) {
        int cx, cy;
        centre(m, &cx, &cy);
        centres.emplace_back(cx, cy);
    }
    // Members of the line groups index cl.members; map them back to component indices.
    ArrayCluster groups = GroupIntoLines(centres, 45, 45);
    for (ComponentCluster& g : groups)
        for (int& k : g.members) k = cl.members[k];
    int best = -1;
    for (size_t i = 0; i < groups.size(); i++)
        if (best < 0 || groups[i].count > groups[best].count) best = (int)i;
    if (best < 0 || groups[best].count < 3) { cl.members.clear(); return; }
    ComponentCluster& g = groups[best];
    std::vector<FitPoint> pts;
    for (int k : g.members) {
        int x, y;
        centre(k, &x, &y);
        pts.push_back({(double)x, (double)y});
    }
    LineFit line = FitLine(pts);
    std::vector<int> inGroup = g.members;
    // Members outside the largest group still count when their centre is less than 5 pixels above
    // or below the fitted line, as the distance is truncated before the comparison.
    for (int m : cl.members) {
        if (std::find(inGroup.begin(), inGroup.end(), m) != inGroup.end()) continue;
        int cx, cy;
        centre(m, &cx, &cy);
        if (std::abs((int)(line.slope * cx + line.intercept - cy)) <= 4) inGroup.push_back(m);
    }
    int n = (int)inGroup.size();
    // Three members in line are enough only in a cluster of five or more, so a cluster of four
    // needs all four.
    if (n <= 2 || (n == 3 && (int)cl.members.size() < 5)) cl.members.clear();
}

// Counts the changes between neighbouring pixels, to the right and downwards, per 1000 pixels of
// the box around the components. Text has few changes and fine texture many: 900 changes in 100 by
// 30 pixels give 300. Too few components or an empty box give 1000, which is above every limit of
// DensityLimit.
void DorvLPR::MeasureDensity(CandidatoTarga& c) {
    if (c.comps.size() < 4 || c.binaryCrop.empty()) { c.transitionDensity = 1000; return; }
    int left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
    for (const ComponenteConnessa& k : c.comps) {
        left = std::min(left, k.x);
        top = std::min(top, k.y);
        right = std::max(right, k.x + k.w);
        bottom = std::max(bottom, k.y + k.h);
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, c.binaryCrop.cols - 1);
    bottom = std::min(bottom, c.binaryCrop.rows - 1);
    long long t = 0;
    for (int y = top; y <= bottom; y++) {
        const unsigned char* p = c.binaryCrop.ptr<unsigned char>(y);
        for (int x = left; x <= right; x++) {
            if (x < right && p[x] != p[x + 1]) t++;
            if (y < bottom && p[x] != c.binaryCrop.at<unsigned char>(y + 1, x)) t++;
        }
    }
    long long area = (long long)std::abs(right - left) * std::abs(bottom - top);
    c.transitionDensity = area > 0 ? (int)(t * 1000 / area) : 1000;
}

int DorvLPR::DensityLimit(int charHeight) {
    // Strokes of small characters are one or two pixels wide, so their text alternates more
    // often: the limit rises by 10 per mille for each pixel below 20 (550 at 10 pixels).
    if (charHeight >= 20) return 450;
    return 450 + 10 * (20 - std::max(charHeight, 10));
}

// Takes the list by value because it sorts and erases. Cluster members are indices into this copy,
// so its order must not change once clustering has begun.
void DorvLPR::GroupComponents(ArrayComp comps) {
    SortByX(comps);
    // Drops components without a neighbour. Erasing takes effect at once, so later components are
    // judged against the shortened list, while those already kept are not looked at again.
    for (size_t i = 0; i < comps.size();) {
        bool keep = false;
        for (size_t j = 0; j < comps.size() && !keep; j++)
            if (j != i && IsNeighbour(comps[i], comps[j])) keep = true;
        if (keep) i++;
        else comps.erase(comps.begin() + i);
    }
    ArrayCluster clusters;
    for (size_t i = 0; i < comps.size(); i++) {
        const ComponenteConnessa& p = comps[i];
        bool joined = false;
        // There is no break after a match: a component can join several clusters, and the
        // overlapping candidates that result are left to SuppressDuplicates.
        for (ComponentCluster& g : clusters) {
            double mh = g.meanHeight;
            // The cluster's mean height must be near the component's: for 40 pixels from 34 up to
            // but not including 46, for 20 pixels from 14 to below 26.
            if (!(mh >= std::min(p.h - 6.0, 0.85 * p.h) && mh < std::max(p.h + 6.0, 1.15 * p.h))) continue;
            if (!Overlaps(g.x - g.meanHeight, g.x + g.w + g.meanHeight, p.x - p.w, p.x + 2 * p.w)) continue;
            if (!Overlaps(g.y - g.meanHeight / 2, g.y + g.h + g.meanHeight / 2, p.y, p.y + p.h)) continue;
            int top = std::min(g.y, p.y), bottom = std::max(g.y + g.h, p.y + p.h);
            // Three mean heights leave room for a plate with two rows but stop a cluster from
            // growing down the picture.
            if (bottom - top > 3 * g.meanHeight) continue;
            int left = std::min(g.x, p.x), right = std::max(g.x + g.w, p.x + p.w);
            g.x = left; g.y = top; g.w = right - left; g.h = bottom - top;
            g.values.push_back(p.h);
            long long sum = 0;
            for (int v : g.values) sum += v;
            g.meanHeight = (int)(sum / (long long)g.values.size());
            g.count++;
            g.members.push_back((int)i);
            joined = true;
        }
        if (!joined) {
            ComponentCluster g;
            g.count = 1;
            g.members.push_back((int)i);
            g.values.push_back(p.h);
            g.meanHeight = p.h;
            g.x = p.x; g.y = p.y; g.w = p.w; g.h = p.h;
            clusters.push_back(g);
        }
    }
    for (ComponentCluster& g : clusters) {
        if (g.count < 4) g.members.clear();
        else CheckLine(g, comps);
    }
    for (ComponentCluster& g : clusters) {
        // count is not reset when CheckLine rejects a cluster, so the empty member list has to be
        // tested as well.
        if (g.count < 4 || g.count > 12 || g.members.empty() || g.h >= 5 * g.meanHeight) continue;
        // A margin of one mean height at the sides and half of one above and below, cut at the
        // image border.
        int left = std::max(0, g.x - g.meanHeight);
        int top = std::max(0, g.y - g.meanHeight / 2);
        int right = std::min(enhancedImage.cols - 1, g.x + g.w + g.meanHeight);
        int bottom = std::min(enhancedImage.rows - 1, g.y + g.h + g.meanHeight / 2);
        // Allows less than two mean heights of width per component, margins included: 8 components
        // of 30 pixels must stay under 480.
        if (right - left >= g.meanHeight * g.count * 2) continue;
        CandidatoTarga* c = new CandidatoTarga();
        c->x = left; c->y = top; c->w = right - left; c->h = bottom - top;
        c->meanCharHeight = g.meanHeight;
        c->formFactor = 500;
        c->enhancedCrop = CropImage(enhancedImage, c->x, c->y, c->w, c->h);
        c->binaryCrop = CropImage(binaryImage, c->x, c->y, c->w, c->h);
        c->darknessCrop = CropImage(darknessImage, c->x, c->y, c->w, c->h);
        for (int m : g.members) {
            // Component positions become relative to the crop, as MeasureDensity and the later
            // stages work on the cropped images.
            ComponenteConnessa k = comps[m];
            k.x -= left;
            k.y -= top;
            c->comps.push_back(k);
        }
        MeasureDensity(*c);
        // A rejected candidate is deleted here; an accepted one passes to the list, which owns it
        // from then on.
        if (c->transitionDensity >= DensityLimit(g.meanHeight)) {
            c->ReleaseImages();
            delete c;
        } else {
            candidates.push_back(c);
        }
    }
}

// Takes one candidate from raw components to separate characters and stops at the first stage that
// makes it invalid. The engine is const here and each candidate belongs to one worker, which is
// what allows several to run at once. The characters are extracted again after MeasureSlant, so
// reading uses the second result.
void DorvLPR::CandidateWorker(CandidatoTarga& c) const {
    RefineComponents(c, *this);
    if (!c.Valid()) return;
    Segment(c, *this);
    if (!c.Valid()) return;
    FitTextLines(c);
    if (!c.Valid()) return;
    Deskew(c);
    ExtractCharacters(c);
    MeasureSlant(c);
    ExtractCharacters(c);
}

void DorvLPR::AnalyseCandidates() {
    std::vector<CandidatoTarga*> work;
    for (size_t i = 0; i < candidates.size(); i++) {
        candidates[i]->index = (int)i + 1;
        candidates[i]->confidenceSum = 0;
        if (candidates[i]->comps.size() > 3) work.push_back(candidates[i]);
    }
    if (profile.threaded && work.size() > 1) {
        // A small pool: every worker is joined before the list is touched again.
        std::atomic<size_t> next{0};
        std::mutex failMutex;
        std::exception_ptr failed;   // the first failure of any worker, rethrown after the join
        auto run = [&]() {
            try {
                // fetch_add hands each index to exactly one worker, so no candidate is analysed
                // twice.
                for (size_t i; (i = next.fetch_add(1)) < work.size();) CandidateWorker(*work[i]);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failMutex);
                if (!failed) failed = std::current_exception();
                // Moves the counter to the end so that the other workers stop after their current
                // candidate.
                next = work.size();
            }
        };
        std::vector<std::thread> pool;
        size_t n = std::min<size_t>(work.size(), (size_t)std::max(1, profile.maxWorkers));
        for (size_t i = 0; i < n; i++) {
            try {
                pool.emplace_back(run);
            } catch (const std::system_error&) {
                break;
            }
        }
        run();  // the calling thread takes its share; with no thread at all it does everything
        for (std::thread& t : pool) t.join();
        if (failed) std::rethrow_exception(failed);
    } else {
        for (CandidatoTarga* c : work) CandidateWorker(*c);
    }
    // Invalid candidates are removed only now, with no worker running that could still hold a
    // pointer to them.
    for (size_t i = 0; i < candidates.size();) {
        CandidatoTarga* c = candidates[i];
        if (c->Valid()) { i++; continue; }
        c->ReleaseImages();
        delete c;
        candidates.erase(candidates.begin() + i);
    }
}

// False means the candidate is not matched. The text length is tested apart from the number of
// characters, because ReadCharacters can leave some out.
bool DorvLPR::ReadCandidate(CandidatoTarga& c) {
    if (c.chars.size() < 4 || c.chars.size() > 12) return false;
    ReadCharacters(*this, c);
    int len = (int)c.text.length();
    return len >= 4 && len <= 11;
}

// Any row count other than 1 takes the two-row path.
void DorvLPR::MatchCandidate(CandidatoTarga& c) {
    if (profile.verbose)
        fprintf(stderr, "Elaboro template %s NUMROW:%d\n", (const char*)c.text.utf8_str(), c.rowCount);
    if (c.rowCount == 1) {
        MatchOneRow(c, templateSet, profile);
    } else {
        if (profile.verbose) printf("Check template 2 row\n");
        MatchTwoRows(c, templateSet, profile);
    }
}

// Releases the images of the survivors too, so the later steps may use only text, reads and
// positions. The length is tested on the text as it stands after matching.
void DorvLPR::DropUnread() {
    for (size_t i = 0; i < candidates.size();) {
        CandidatoTarga* c = candidates[i];
        c->ReleaseImages();
        int len = (int)c->text.length();
        if (len >= 4 && len <= 11) { i++; continue; }
        delete c;
        candidates.erase(candidates.begin() + i);
    }
}

// Runs one candidate after another, because ReadCharacters changes the width settings shared
// through the engine.
void DorvLPR::ReadAndMatch() {
    for (CandidatoTarga* c : candidates)
        if (ReadCandidate(*c)) MatchCandidate(*c);
    DropUnread();
}

// Of two candidates that overlap by at least half of either box, one is deleted. The longer text
// wins, then the larger box, and with equal boxes the later one stays. A small box inside a large
// one counts as overlapping, since its own share is 100 per cent.
void DorvLPR::SuppressDuplicates() {
    auto percent = [](long long overlap, const CandidatoTarga* k) -> int {
        long long area = (long long)k->w * k->h;
        return area > 0 ? (int)(overlap * 100 / area) : 0;
    };
    for (size_t a = 0; a + 1 < candidates.size(); a++) {
        bool aRemoved = false;
        for (size_t b = a + 1; b < candidates.size();) {
            CandidatoTarga* A = candidates[a];
            CandidatoTarga* B = candidates[b];
            int ix = std::min(A->x + A->w, B->x + B->w) - std::max(A->x, B->x);
            int iy = std::min(A->y + A->h, B->y + B->h) - std::max(A->y, B->y);
            long long overlap = (ix > 0 && iy > 0) ? (long long)ix * iy : 0;
            int pA = percent(overlap, A), pB = percent(overlap, B);
            if (pA < 50 && pB < 50) { b++; continue; }
            bool removeB;
            if (A->text.length() != B->text.length()) removeB = B->text.length() < A->text.length();
            else removeB = (long long)A->w * A->h > (long long)B->w * B->h;
            if (removeB) {
                delete B;
                candidates.erase(candidates.begin() + b);
            } else {
                delete A;
                candidates.erase(candidates.begin() + a);
                aRemoved = true;
                break;
            }
        }
        // At a = 0 the unsigned index wraps round, and the loop's increment brings it back to 0.
        if (aRemoved) a--;  // the candidate that took A's place is compared next
    }
}

// Frees the working images and components of a frame; the candidates stay as the result.
void DorvLPR::ReleaseFrame() {
    greyImage.release();
    enhancedImage.release();
    darknessImage.release();
    binaryImage.release();
    components.clear();
}

// Returns -1 for a missing, empty or non 8-bit image and 0 otherwise, even when no plate was
// found. New candidates are appended to the list, so ClearResults belongs before the next image.
int DorvLPR::ProcessImage(const cv::Mat* image) {
    if (!image || image->empty() || image->depth() != CV_8U) return -1;
    NormaliseHeights();
    if (Preprocess(*image) != 0) return -1;
    // The limit follows the largest character: 40 pixels give 26. Components are searched in the
    // returned image, while the candidates' crops are cut from binaryImage.
    cv::Mat lineFree = EraseLongRows(binaryImage, 2 * maxCharHeight / 3);
    FindComponents(lineFree);
    lineFree.release();
    GroupComponents(components);
    AnalyseCandidates();
    ReadAndMatch();
    SuppressDuplicates();
    ReleaseFrame();
    return 0;
}
