// Container code reading over rendered windows (tools/boxcodegen) in a face the character model
// was not trained on: per layout and polarity, codes found, read exactly and wrong codes
// reported, the time of ProcessFrame, and the stage at which unread codes are lost; then the
// plate photos as negatives.
// Usage: box_bench <BoxCodeReader.so> [--font FILE] [--count N] [--min H] [--max H] [--photos DIR] [-v]
#include <dlfcn.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <opencv2/imgcodecs.hpp>
#include "BoxCodeGenerator.h"
#include "CodeCandidates.h"
#include "CodeCharacters.h"
#include "CodeSegmentation.h"
#include "DorvBoxCodeReader.h"
#include "LPRPlugin.h"
#include "OcrModelPath.h"
#include "PhotoSet.h"
#include "Utf8Text.h"

namespace fs = std::filesystem;

namespace {

// Sorts a copy, so the caller's list keeps its order, and takes the nearest rank. For 40 times and
// p 0.95 the index is 0.95 * 39 + 0.5 = 37.55, cut to 37, the 38th smallest. An empty list gives
// 0.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// How far the engine, linked in, gets with a window's code: 0 no candidate on the code,
// 1 a candidate but fewer than 10 character boxes, 2 boxes but fewer than 11 characters read,
// 3 eleven characters but no right check digit, 4 a code (right or wrong).
int Stage(const cv::Mat& window, const cv::Rect& truth, int minH, int maxH, CharClassifier& classifier,
          std::string* detail)
{
    CodeCandidates found;
    FindCodeCandidates(window, minH, maxH, found);
    int best = 0;
    float aspect = 50.0f;
    const cv::Point centre(truth.x + truth.width / 2, truth.y + truth.height / 2);
    for (CodeCandidate& c : found) {
        // The candidate must hold the centre of the true box; one that only touches the code's
        // edge does not count as having found it.
        if (!cv::Rect(c.x, c.y, c.w, c.h).contains(centre)) continue;
        int stage = 1;
        const bool cut = c.vertical ? SegmentVertical(c) : SegmentHorizontal(c, aspect);
        // Ten boxes are enough to go on to reading, one fewer than the eleven characters of a
        // code. Below that the candidate stays at stage 1 and leaves the detail text alone.
        if (cut && c.normBoxes.size() >= 10) {
            stage = 2;
            ReadCode(c, classifier, aspect);
            // Eleven positions are a full code; the confidence sum then parts stage 4 (above zero)
            // from stage 3.
            if (c.positions.size() >= 11) stage = c.confidenceSum > 0 ? 4 : 3;
            // Compared before best is raised, and with equality, so of several candidates at the
            // same stage the last one gives the detail. If none gets as far as reading, the detail
            // stays empty.
            if (stage >= best)
                *detail = std::to_string(c.normBoxes.size()) + " boxes, " + std::to_string(c.rejected) +
                          " refused, read " + c.code;
        }
        best = std::max(best, stage);
    }
    return best;
}

} // namespace

// Two readers are at work here. The plug-in, driven through its interface, gives the found, exact
// and wrong counts and the times; the engine linked into this program is run only on windows the
// plug-in did not read exactly, to say where they were lost. Bad arguments end with 2, a failed
// load of the plug-in or the font with 1.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <BoxCodeReader.so> [--font FILE] [--count N] [--min H] [--max H] [--photos DIR]\n",
                     argv[0]);
        return 2;
    }
    std::string font = UnseenCodeFontFile(), photos;
    int count = 40, minH = 16, maxH = 48;
    bool verbose = false;
    for (int i = 2; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "-v") {
            verbose = true;
            // Options come in pairs and the loop steps by two, but -v has no value. Stepping back
            // one keeps the pairing: -v at index 2 sets i to 1 and the next option is looked for
            // at 3.
            --i;
            continue;
        }
        // An option with no value after it ends the run, so argv[i + 1] below is always a real
        // argument.
        if (i + 1 >= argc) return 2;
        if (a == "--font") font = argv[i + 1];
        else if (a == "--count") count = std::atoi(argv[i + 1]);
        else if (a == "--min") minH = std::atoi(argv[i + 1]);
        else if (a == "--max") maxH = std::atoi(argv[i + 1]);
        else if (a == "--photos") photos = argv[i + 1];
        else return 2;
    }
    // RTLD_NOW resolves the functions at load, so a missing one shows up here and not in the
    // middle of a timed frame.
    void* so = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!so) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto create = reinterpret_cast<CreateLPRPluginFn>(dlsym(so, DORV_LPR_FACTORY));
    if (!create) return 1;
    LPRPlugin* lpr = create();
    // No project folder: the reader takes the program's model (build/bin/ocr.dat).
    LprStartArgs args;
    // The same two bounds go to Stage later, so plug-in and stage check search for the same
    // character sizes.
    args.minCharHeight = minH;
    args.maxCharHeight = maxH;
    args.templatesFile = "/nonexistent/templates.xml";
    lpr->Start(args);
    // Three steps up from the plug-in file: build/bin/a/b/x.so gives build/bin/ocr.dat. This is
    // the bench's own copy of the model for Stage; the plug-in is not handed this path.
    const std::string modelPath = (fs::path(argv[1]).parent_path().parent_path().parent_path() / "ocr.dat").string();
    CharClassifier classifier;
    // Only a warning, because the found, exact, wrong and time columns come from the plug-in. The
    // loss columns are the ones that need this classifier.
    if (classifier.Load(modelPath) != 0) std::fprintf(stderr, "box_bench: no model at %s for the stages\n", modelPath.c_str());

    BoxCodeGenerator generator;
    if (!generator.Load(font)) {
        std::fprintf(stderr, "box_bench: cannot load %s\n", font.c_str());
        return 1;
    }
    std::printf("Face %s, %d windows a row, lane character heights %d-%d\n\n", fs::path(font).filename().c_str(), count,
                minH, maxH);
    std::printf("| layout | paint | found | read exactly | wrong codes | median ms | p95 ms | lost: no candidate / "
                "<10 boxes / <11 characters / no check digit | boxed check digit: lost of drawn |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    const CodeLayout layouts[] = {CodeLayout::OneRow, CodeLayout::TwoRows, CodeLayout::Vertical};
    // Numbers the table rows from 1 to 6 and goes into the seeds below.
    int cell = 0;
    for (CodeLayout layout : layouts)
        for (bool light : {false, true}) {
            ++cell;
            int found = 0, exact = 0, wrong = 0;
            // Indexed by the result of Stage, 0 to 3, in the order of the table heading.
            int lost[4] = {0, 0, 0, 0}, boxedLost = 0, boxed = 0;
            std::vector<double> ms;
            for (int i = 0; i < count; ++i) {
                // The seed depends only on row and window, so runs with the same options get the
                // same random sequence: window 5 of row 2 has seed 2005. Up to 1000 windows a row,
                // no seed is used twice.
                cv::RNG rng(static_cast<uint64_t>(1000 * cell + i));
                BoxCodeStyle style = RandomCodeStyle(rng, layout);
                // Set after the random style is drawn, so the row decides the polarity whatever
                // the draw gave. Style, code and rendering take from one generator in this order;
                // changing the order changes every window.
                style.lightOnDark = light;
                const BoxCodeWindow w = generator.Render(RandomContainerCode(rng), style, rng);
                // ProcessFrame gets a pointer it could write through, so it works on a copy;
                // w.image is needed again for the stage check.
                cv::Mat frame = w.image.clone();
                lpr->ClearResults();
                const auto t0 = std::chrono::steady_clock::now();
                lpr->ProcessFrame(&frame);
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                bool hit = false, right = false;
                for (int r = 0; r < lpr->GetResultCount(); ++r) {
                    wxString plate;
                    int rect[4] = {0, 0, 0, 0};
                    lpr->GetResult(r, &plate, nullptr, rect, nullptr, nullptr, nullptr);
                    // One shared pixel with the true box is enough for found; the text is judged
                    // separately.
                    const bool here = (cv::Rect(rect[0], rect[1], rect[2], rect[3]) & w.box).area() > 0;
                    hit = hit || here;
                    // Only the text counts here, not the place. Every other result is a wrong
                    // code, even beside a right one, so a single window can add more than one.
                    if (plate.ToStdString() == w.code) {
                        right = true;
                    } else {
                        ++wrong;
                        if (verbose)
                            std::fprintf(stderr, "%s %s h%d: wrong code %s\n", CodeLayoutName(layout), w.code.c_str(),
                                         style.charHeight, plate.ToStdString().c_str());
                    }
                }
                lpr->ClearResults();
                found += hit ? 1 : 0;
                exact += right ? 1 : 0;
                boxed += style.checkBox ? 1 : 0;
                boxedLost += style.checkBox && !right ? 1 : 0;
                if (!right) {
                    cv::Mat grey = w.image.clone();
                    // Brings light paint to dark on light, so that Stage sees both polarities the
                    // same way.
                    if (light) cv::bitwise_not(grey, grey);
                    std::string detail;
                    const int stage = Stage(grey, w.box, minH, maxH, classifier, &detail);
                    // Stage 4 means the linked-in engine did report a code, right or wrong. It has
                    // no column, so the four losses can add up to less than the windows not read
                    // exactly.
                    if (stage < 4) ++lost[stage];
                    if (verbose)
                        std::fprintf(stderr, "%s %s h%d: stage %d, %s\n", CodeLayoutName(layout), w.code.c_str(),
                                     style.charHeight, stage, detail.c_str());
                }
            }
            std::printf("| %s | %s | %d | %d | %d | %.1f | %.1f | %d / %d / %d / %d | %d of %d |\n",
                        CodeLayoutName(layout), light ? "light on dark" : "dark on light", found, exact, wrong,
                        Percentile(ms, 0.5), Percentile(ms, 0.95), lost[0], lost[1], lost[2], lost[3], boxedLost,
                        boxed);
        }

    if (!photos.empty()) {
        int reported = 0, pictures = 0;
        std::vector<double> ms;
        for (const BenchPhoto& ph : LoadPhotoSet(photos)) {
            cv::Mat img = cv::imread(ph.path.string(), cv::IMREAD_GRAYSCALE);
            // A picture that cannot be decoded is left out of the photo count as well as the
            // times.
            if (img.empty()) continue;
            ++pictures;
            lpr->ClearResults();
            const auto t0 = std::chrono::steady_clock::now();
            lpr->ProcessFrame(&img);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            for (int r = 0; r < lpr->GetResultCount(); ++r) {
                wxString plate;
                lpr->GetResult(r, &plate, nullptr, nullptr, nullptr, nullptr, nullptr);
                std::printf("code reported in %s: %s\n", ph.name.c_str(), plate.ToStdString().c_str());
                // These photos show plates and no container codes, so every result counts as a
                // false report.
                ++reported;
            }
        }
        std::printf("\nNegatives: %d codes reported in %d plate photos; median %.1f ms, p95 %.1f ms\n", reported,
                    pictures, Percentile(ms, 0.5), Percentile(ms, 0.95));
    }
    lpr->Stop();
    return 0;
}
