// Where the plate reader loses the plates of a folder of photos with ground truth: the engine is
// run stage by stage and each plate not read exactly is put at the last stage that still had it.
// Usage: plate_loss <mt|st> <photo folder> <templates.xml> <ocr.dat> [minCharHeight maxCharHeight]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <opencv2/imgcodecs.hpp>
#include "CandidateAnalysis.h"
#include "DorvLPR.h"
#include "ImageHelpers.h"
#include "PhotoSet.h"

namespace {

// The stages in the order a plate passes them; a plate is lost at the first it does not pass.
enum Loss { NoCandidate, Rejected, CharCount, Misread, Template, Suppressed, Exact, LossCount };
const char* const kLossNames[LossCount] = {
    "no candidate", "candidate dropped by the analysis", "character count differs", "characters misread",
    "changed by template matching", "read right, lost to another result", "read exactly"};

// A candidate covers the plate when half of the smaller of the two boxes is common to both.
bool Covers(const BenchPhoto& ph, int x, int y, int w, int h) {
    return BoxOverlapPercent(ph.x, ph.y, ph.w, ph.h, x, y, w, h) >= 50;
}

struct Traced {
    int x = 0, y = 0, w = 0, h = 0;
    int chars = 0;
    std::string read, matched;  // the text before and after template matching
};

struct PhotoLoss {
    Loss loss = NoCandidate;
    std::string read = "-", final = "-";
    std::vector<std::pair<char, char>> pairs;
    int falseCandidates = 0;  // candidates of the grouping off the plate
    int falseResults = 0;     // results off the plate
};

PhotoLoss Trace(DorvLPR& engine, const cv::Mat& img, const BenchPhoto& ph) {
    engine.ClearResults();
    engine.NormaliseHeights();
    engine.Preprocess(img);
    cv::Mat lineFree = EraseLongRows(engine.binaryImage, 2 * engine.maxCharHeight / 3);
    engine.FindComponents(lineFree);
    engine.GroupComponents(engine.components);
    bool grouped = false;
    int offPlate = 0;
    for (const CandidatoTarga* c : engine.candidates) {
        bool on = Covers(ph, c->x, c->y, c->w, c->h);
        grouped |= on;
        offPlate += on ? 0 : 1;
    }
    engine.AnalyseCandidates();
    std::vector<Traced> traced;
    for (CandidatoTarga* c : engine.candidates) {
        Traced t;
        t.x = c->x, t.y = c->y, t.w = c->w, t.h = c->h;
        t.chars = (int)c->chars.size();
        bool readable = engine.ReadCandidate(*c);
        t.read = c->text.ToStdString();
        if (readable) engine.MatchCandidate(*c);
        t.matched = c->text.ToStdString();
        if (Covers(ph, t.x, t.y, t.w, t.h)) traced.push_back(t);
    }
    engine.DropUnread();
    engine.SuppressDuplicates();
    // The engine's result for the plate, chosen as the timing benchmark chooses it.
    std::string final;
    long long bestOverlap = 0;
    int offResults = 0;
    for (int i = 0; i < engine.ResultCount(); i++) {
        const CandidatoTarga& c = engine.Result(i);
        offResults += Covers(ph, c.x, c.y, c.w, c.h) ? 0 : 1;
        int ix = std::min(c.x + c.w, ph.x + ph.w) - std::max(c.x, ph.x);
        int iy = std::min(c.y + c.h, ph.y + ph.h) - std::max(c.y, ph.y);
        long long overlap = ix > 0 && iy > 0 ? (long long)ix * iy : 0;
        if (overlap > bestOverlap) bestOverlap = overlap, final = c.text.ToStdString();
    }
    engine.ReleaseFrame();
    engine.ClearResults();

    PhotoLoss out;
    out.falseCandidates = offPlate;
    out.falseResults = offResults;
    if (bestOverlap > 0) out.final = final;
    if (bestOverlap > 0 && final == ph.plate) { out.loss = Exact; return out; }
    if (traced.empty()) { out.loss = grouped ? Rejected : NoCandidate; return out; }
    // The candidate that went furthest: read right, then right count, then any.
    auto rank = [&](const Traced& t) {
        if (t.matched == ph.plate) return 3;
        if (t.read == ph.plate) return 2;
        if (t.chars == (int)ph.plate.size()) return 1;
        return 0;
    };
    const Traced* best = &traced[0];
    for (const Traced& t : traced)
        if (rank(t) > rank(*best)) best = &t;
    out.read = best->read.empty() ? "-" : best->read;
    switch (rank(*best)) {
        case 3: out.loss = Suppressed; break;
        case 2: out.loss = Template; out.pairs = EditPairs(ph.plate, best->matched); break;
        case 1: out.loss = Misread; out.pairs = EditPairs(ph.plate, best->read); break;
        default: out.loss = CharCount; break;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s <mt|st> <photo folder> <templates.xml> <ocr.dat> [minH maxH]\n", argv[0]);
        return 2;
    }
    bool single = std::string(argv[1]) == "st";
    LprProfile profile = single ? LprProfile::SingleThreaded() : LprProfile::MultiThreaded();
    profile.verbose = false;
    DorvLPR engine(profile);
    engine.templateSet.Read(wxString::FromUTF8(argv[3]), false);
    FILE* model = fopen(argv[4], "rb");
    if (!model || engine.classifier.Load(model) != 0) {
        fprintf(stderr, "cannot load the model %s\n", argv[4]);
        return 1;
    }
    engine.widthPercent = 50;
    engine.minAspect = 6;
    engine.minCharHeight = argc > 6 ? atoi(argv[5]) : 10;
    engine.maxCharHeight = argc > 6 ? atoi(argv[6]) : 30;

    std::vector<BenchPhoto> photos = LoadPhotoSet(argv[2]);
    std::vector<PhotoLoss> losses;
    printf("| photo | held out | plate | lost at | read before templates | result | true -> read |\n"
           "|---|---|---|---|---|---|---|\n");
    for (const BenchPhoto& ph : photos) {
        cv::Mat img = cv::imread(ph.path.string(), cv::IMREAD_GRAYSCALE);
        PhotoLoss l = img.empty() ? PhotoLoss() : Trace(engine, img, ph);
        losses.push_back(l);
        std::string pairs;
        for (auto [t, r] : l.pairs) pairs += std::string(pairs.empty() ? "" : ", ") + t + " -> " + r;
        printf("| %s | %s | %s | %s | %s | %s | %s |\n", ph.name.c_str(), ph.heldOut ? "yes" : "", ph.plate.c_str(),
               kLossNames[l.loss], l.read.c_str(), l.final.c_str(), pairs.c_str());
    }
    printf("\n| %s, heights %d to %d | working half | held-out half | all |\n|---|---|---|---|\n",
           single ? "PlateReader" : "PlateReaderMT", engine.minCharHeight, engine.maxCharHeight);
    for (int loss = 0; loss < LossCount; loss++) {
        int n[3] = {0, 0, 0};
        for (size_t i = 0; i < losses.size(); i++) {
            if (losses[i].loss != loss) continue;
            n[photos[i].heldOut ? 1 : 0]++;
            n[2]++;
        }
        printf("| %s | %d | %d | %d |\n", kLossNames[loss], n[0], n[1], n[2]);
    }
    // What a looser rule could cost: candidates and results that are not the plate.
    int fc[3] = {0, 0, 0}, fr[3] = {0, 0, 0};
    for (size_t i = 0; i < losses.size(); i++) {
        for (int k : {photos[i].heldOut ? 1 : 0, 2}) {
            fc[k] += losses[i].falseCandidates;
            fr[k] += losses[i].falseResults;
        }
    }
    printf("| candidates off the plate (grouping) | %d | %d | %d |\n", fc[0], fc[1], fc[2]);
    printf("| results off the plate | %d | %d | %d |\n", fr[0], fr[1], fr[2]);
    std::map<std::pair<char, char>, int> pairCount;
    for (const PhotoLoss& l : losses)
        for (const auto& p : l.pairs) pairCount[p]++;
    std::vector<std::pair<int, std::pair<char, char>>> ranked;
    for (const auto& [p, n] : pairCount) ranked.push_back({n, p});
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    printf("\nMisread characters (true -> read, _ = missing):");
    for (const auto& [n, p] : ranked) printf(" %c -> %c (%d)", p.first, p.second, n);
    printf("\n");
    return 0;
}
