// Plate reading over a folder of photos with ground truth: found, read exactly, character
// errors and time per photo, for one plate reader plug-in; totals for the working half, the
// held-out half and all photos.
// Usage: plate_bench <plugin.so> <photo folder> <templates.xml> [minCharHeight maxCharHeight] [-v]
#include <dlfcn.h>
#include <time.h>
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
#include "PhotoSet.h"

namespace fs = std::filesystem;

// Loads the reader, runs each photo through it once and keeps one Outcome per decoded photo. A
// photo is judged by the result that overlaps its true plate most; the table of totals is made
// from the outcomes after the reader has been stopped and deleted.
int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s <plugin.so> <photo folder> <templates.xml> [minH maxH] [-v]\n", argv[0]);
        return 2;
    }
    // Recognised only as the last argument.
    bool verbose = std::string(argv[argc - 1]) == "-v";
    void* so = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!so) { fprintf(stderr, "%s\n", dlerror()); return 1; }
    auto create = (CreateLPRPluginFn)dlsym(so, DORV_LPR_FACTORY);
    if (!create) { fprintf(stderr, "no factory\n"); return 1; }
    LPRPlugin* lpr = create();
    LprStartArgs args;
    // Heights are looked at only from six arguments on, counting the program name, and a value
    // starting with a dash leaves the default. So "12 -v" after the templates gives 12 to 30,
    // while a lone 12 gives 10 to 30.
    args.minCharHeight = argc > 5 && argv[4][0] != '-' ? atoi(argv[4]) : 10;
    args.maxCharHeight = argc > 5 && argv[5][0] != '-' ? atoi(argv[5]) : 30;
    args.templatesFile = wxString::FromUTF8(argv[3]);
    lpr->Start(args);

    // The defaults describe a plate that was not found.
    struct Outcome {
        bool found = false, exact = false;
        int chars = 0, errors = 0;
        double ms = 0, cpuMs = 0;  // wall time, and processor time of all the reader's threads
    };
    // The process clock adds up all threads, so the figure can exceed the wall time: two threads
    // busy for 30 ms each give 60 ms.
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    std::vector<BenchPhoto> photos = LoadPhotoSet(argv[2]);
    std::vector<Outcome> outcomes;
    printf("| photo | held out | plate | found | read | char errors | ms | CPU ms |\n|---|---|---|---|---|---|---|---|\n");
    for (const BenchPhoto& ph : photos) {
        cv::Mat img = cv::imread(ph.path.string(), cv::IMREAD_GRAYSCALE);
        if (img.empty()) continue;
        lpr->ClearResults();
        double c0 = cpuNow();
        auto t0 = std::chrono::steady_clock::now();
        lpr->ProcessFrame(&img);
        Outcome o;
        // Taken straight after ProcessFrame, so fetching and comparing the results is not in the
        // time.
        o.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        o.cpuMs = cpuNow() - c0;
        // The read whose box overlaps the true plate most.
        std::string best;
        int bestOverlap = 0;
        for (int i = 0; i < lpr->GetResultCount(); i++) {
            wxString text, info;
            int score = 0, rect[4], ch = 0, tm = 0;
            lpr->GetResult(i, &text, &score, rect, &ch, &tm, &info);
            int ix = std::min(rect[0] + rect[2], ph.x + ph.w) - std::max(rect[0], ph.x);
            int iy = std::min(rect[1] + rect[3], ph.y + ph.h) - std::max(rect[1], ph.y);
            // Both sides must be positive: for boxes apart in both directions the two negative
            // lengths would multiply to a positive area.
            int overlap = ix > 0 && iy > 0 ? ix * iy : 0;
            if (verbose) printf("    %s [%d %d %d %d] %s\n", (const char*)text.utf8_str(), rect[0], rect[1], rect[2], rect[3], (const char*)info.utf8_str());
            // Starting from 0 with a strict comparison, a result off the plate never counts as
            // found, and of two equal overlaps the first stays.
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = text.ToStdString();
                o.found = true;
            }
        }
        o.chars = (int)ph.plate.size();
        // A plate not found costs all its characters. The cap holds a long wrong read to the same
        // cost, 9 edits on a 7 character plate counting as 7, so the accuracy cannot fall below
        // zero.
        o.errors = std::min(o.found ? EditDistance(ph.plate, best) : o.chars, o.chars);
        o.exact = o.found && best == ph.plate;
        outcomes.push_back(o);
        printf("| %s | %s | %s | %s | %s | %d | %.0f | %.0f |\n", ph.name.c_str(), ph.heldOut ? "yes" : "",
               ph.plate.c_str(), o.found ? "yes" : "no", o.found ? best.c_str() : "-", o.errors, o.ms, o.cpuMs);
        lpr->ClearResults();
    }
    lpr->Stop();
    // Fetched while the reader still exists, because the heading is printed after the delete.
    wxString type = lpr->GetType();
    delete lpr;
    printf("\n| %s | photos | found | read exactly | character accuracy | median ms | 95th percentile ms | median CPU ms |\n"
           "|---|---|---|---|---|---|---|---|\n", (const char*)type.utf8_str());
    // The same sums are made once for each row name; the last pass, part 2, skips no outcome.
    for (int part = 0; part < 3; part++) {
        int n = 0, found = 0, exact = 0, chars = 0, errors = 0;
        std::vector<double> times, cpu;
        for (size_t i = 0; i < outcomes.size(); i++) {
            if (part < 2 && photos[i].heldOut != (part == 1)) continue;
            const Outcome& o = outcomes[i];
            n++;
            found += o.found;
            exact += o.exact;
            chars += o.chars;
            errors += o.errors;
            times.push_back(o.ms);
            cpu.push_back(o.cpuMs);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        // With an even number of values this is the upper of the middle two: index 5, the sixth,
        // of 10.
        double cpuMedian = cpu.empty() ? 0 : cpu[cpu.size() / 2];
        double median = times.empty() ? 0 : times[times.size() / 2];
        // For 50 photos 47.5 is cut to index 47, the 48th smallest time.
        double p95 = times.empty() ? 0 : times[std::min(times.size() - 1, (size_t)(times.size() * 0.95))];
        static const char* names[] = {"working half", "held-out half", "all"};
        // The shares fall back to 0 when a part has no photos or no characters. 7 errors in 70
        // characters give 90.0 %.
        printf("| %s | %d | %d | %d (%.1f %%) | %.1f %% | %.0f | %.0f | %.0f |\n", names[part], n, found, exact,
               n ? 100.0 * exact / n : 0.0, chars ? 100.0 * (chars - errors) / chars : 0.0, median, p95, cpuMedian);
    }
    return 0;
}
