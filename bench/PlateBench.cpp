// Plate reading over a folder of photos with ground truth: found, read exactly, character
// errors and time per photo, for one plate reader plug-in.
// Usage: plate_bench <plugin.so> <photo folder> <templates.xml> [minCharHeight maxCharHeight] [-v]
#include <dlfcn.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <opencv2/imgcodecs.hpp>
#include "LPRPlugin.h"

namespace fs = std::filesystem;

static int Levenshtein(const std::string& a, const std::string& b) {
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) prev[j] = (int)j;
    for (size_t i = 1; i <= a.size(); i++) {
        cur[0] = (int)i;
        for (size_t j = 1; j <= b.size(); j++)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s <plugin.so> <photo folder> <templates.xml> [minH maxH] [-v]\n", argv[0]);
        return 2;
    }
    bool verbose = std::string(argv[argc - 1]) == "-v";
    void* so = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!so) { fprintf(stderr, "%s\n", dlerror()); return 1; }
    auto create = (CreateLPRPluginFn)dlsym(so, DORV_LPR_FACTORY);
    if (!create) { fprintf(stderr, "no factory\n"); return 1; }
    LPRPlugin* lpr = create();
    LprStartArgs args;
    args.minCharHeight = argc > 5 && argv[4][0] != '-' ? atoi(argv[4]) : 10;
    args.maxCharHeight = argc > 5 && argv[5][0] != '-' ? atoi(argv[5]) : 30;
    args.templatesFile = wxString::FromUTF8(argv[3]);
    lpr->Start(args);

    std::vector<fs::path> photos;
    for (const auto& e : fs::directory_iterator(argv[2]))
        if (e.path().extension() == ".jpg") photos.push_back(e.path());
    std::sort(photos.begin(), photos.end());
    int found = 0, exact = 0, chars = 0, charErrors = 0;
    std::vector<double> times;
    printf("| photo | plate | found | read | char errors | ms |\n|---|---|---|---|---|---|\n");
    for (const fs::path& p : photos) {
        fs::path truthPath = p;
        truthPath.replace_extension(".txt");
        std::ifstream in(truthPath);
        std::string file, plate;
        int x = 0, y = 0, w = 0, h = 0;
        if (!(in >> file >> x >> y >> w >> h >> plate)) continue;
        cv::Mat img = cv::imread(p.string(), cv::IMREAD_GRAYSCALE);
        if (img.empty()) continue;
        lpr->ClearResults();
        auto t0 = std::chrono::steady_clock::now();
        lpr->ProcessFrame(&img);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        times.push_back(ms);
        // The read whose box overlaps the true plate most.
        std::string best;
        int bestOverlap = 0;
        bool isFound = false;
        for (int i = 0; i < lpr->GetResultCount(); i++) {
            wxString text, info;
            int score = 0, rect[4], ch = 0, tm = 0;
            lpr->GetResult(i, &text, &score, rect, &ch, &tm, &info);
            int ix = std::min(rect[0] + rect[2], x + w) - std::max(rect[0], x);
            int iy = std::min(rect[1] + rect[3], y + h) - std::max(rect[1], y);
            int overlap = ix > 0 && iy > 0 ? ix * iy : 0;
            if (verbose) printf("    %s [%d %d %d %d] %s\n", (const char*)text.utf8_str(), rect[0], rect[1], rect[2], rect[3], (const char*)info.utf8_str());
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = text.ToStdString();
                isFound = true;
            }
        }
        int errors = isFound ? Levenshtein(best, plate) : (int)plate.size();
        errors = std::min(errors, (int)plate.size());
        found += isFound;
        exact += isFound && best == plate;
        chars += (int)plate.size();
        charErrors += errors;
        printf("| %s | %s | %s | %s | %d | %.0f |\n", p.filename().c_str(), plate.c_str(), isFound ? "yes" : "no",
               isFound ? best.c_str() : "-", errors, ms);
        lpr->ClearResults();
    }
    lpr->Stop();
    wxString type = lpr->GetType();
    delete lpr;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    double p95 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, (size_t)(sorted.size() * 0.95))];
    int n = (int)times.size();
    printf("\n%s: %d photos, found %d, read exactly %d (%.1f%%), character accuracy %.1f%%, median %.0f ms, 95th percentile %.0f ms\n",
           (const char*)type.utf8_str(), n, found, exact, n ? 100.0 * exact / n : 0.0,
           chars ? 100.0 * (chars - charErrors) / chars : 0.0, median, p95);
    return 0;
}
