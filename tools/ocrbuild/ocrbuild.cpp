// Builds the character model "ocr.dat" from a folder of labelled character images, glyphs
// rendered from the installed plate-like faces and painted container characters.
// Usage: ocrbuild [--features N] [--prototypes N] [--glyph ROWSxCOLS] [--trim PERCENT] [--aspect N]
//                 [--rendered N] [--container N] [--seed N]
//                 <training folder> <output file>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "ContainerGlyphs.h"
#include "GlyphRenderer.h"
#include "OcrModelBuilder.h"

namespace {

// Returns 2 so that main can write return Usage(...) and end the run with it. Bad arguments
// therefore exit with 2, while a failed build, write or read-back exits with 1.
int Usage(const char* self) {
    fprintf(stderr,
            "usage: %s [--features N] [--prototypes N] [--glyph ROWSxCOLS] [--trim PERCENT] [--aspect N] "
            "[--rendered N] [--container N] [--seed N] "
            "<training folder> <output ocr.dat>\n",
            self);
    return 2;
}

// Accepts zero too, so options that need at least 1 test for that themselves. The whole text must
// be a decimal number from 0 to 100000: "12x" stops strtol at the x and is refused, and a number
// too big for long comes back as the largest long and fails the upper bound. On refusal *out keeps
// its old value.
bool PositiveInt(const char* text, int* out) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    // An empty text needs its own test: strtol gives 0 for it with end on the terminator, which
    // would otherwise pass as a valid 0.
    if (!*text || *end || v < 0 || v > 100000) return false;
    *out = (int)v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    OcrBuildParams params;
    int rendered = 24;  // renderings of each character per face
    int container = 12;  // container characters per face
    int seed = 20261217;
    std::string folder, output;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Guards every argv[++i] below. An option that comes last without its value matches none
        // of the option branches, falls to the test for a leading "--" and ends in the usage text.
        bool hasValue = i + 1 < argc;
        if (a == "--features" && hasValue) {
            if (!PositiveInt(argv[++i], &params.features) || params.features < 1) return Usage(argv[0]);
        } else if (a == "--prototypes" && hasValue) {
            if (!PositiveInt(argv[++i], &params.prototypesPerClass) || params.prototypesPerClass < 1) return Usage(argv[0]);
        } else if (a == "--glyph" && hasValue) {
            if (sscanf(argv[++i], "%dx%d", &params.glyphRows, &params.glyphCols) != 2 || params.glyphRows < 2 ||
                params.glyphCols < 2 || params.glyphRows > 64 || params.glyphCols > 64)
                return Usage(argv[0]);
        } else if (a == "--trim" && hasValue) {
            if (!PositiveInt(argv[++i], &params.trim) || params.trim > 100) return Usage(argv[0]);
        } else if (a == "--aspect" && hasValue) {
            if (!PositiveInt(argv[++i], &params.aspect)) return Usage(argv[0]);
        } else if (a == "--rendered" && hasValue) {
            if (!PositiveInt(argv[++i], &rendered)) return Usage(argv[0]);
        } else if (a == "--container" && hasValue) {
            if (!PositiveInt(argv[++i], &container)) return Usage(argv[0]);
        } else if (a == "--seed" && hasValue) {
            if (!PositiveInt(argv[++i], &seed)) return Usage(argv[0]);
        } else if (a.rfind("--", 0) == 0) {
            return Usage(argv[0]);
        } else if (folder.empty()) {
            folder = a;
        } else if (output.empty()) {
            output = a;
        } else {
            return Usage(argv[0]);
        }
    }
    // The output is filled only once the folder is non-empty, so this one test covers both being
    // missing.
    if (output.empty()) return Usage(argv[0]);

    auto t0 = std::chrono::steady_clock::now();
    OcrModelBuilder builder(params);
    int n = LoadTrainingFolder(folder, builder);
    printf("ocrbuild: %d character images from %s\n", n, folder.c_str());
    // With --rendered 0 the source is left out and its fonts are not even looked up; --container 0
    // does the same below.
    if (rendered > 0) {
        std::vector<std::string> fonts = PlateFontFiles();
        int r = AddRenderedGlyphs(builder, fonts, rendered, (uint64_t)seed);
        printf("ocrbuild: %d rendered glyphs from %zu faces\n", r, fonts.size());
    }
    if (container > 0) {
        std::vector<std::string> fonts = ContainerFontFiles();
        int c = AddContainerGlyphs(builder, fonts, container, (uint64_t)seed);
        printf("ocrbuild: %d container characters from %zu faces\n", c, fonts.size());
    }
    std::string error;
    // The order matters: all samples must be added before Build, and HeldBack reads the written
    // file back, so the rates printed below describe the model on disk and not the one in memory.
    if (!builder.Build(&error)) {
        fprintf(stderr, "ocrbuild: %s\n", error.c_str());
        return 1;
    }
    if (!builder.Write(output)) {
        fprintf(stderr, "ocrbuild: cannot write %s\n", output.c_str());
        return 1;
    }
    OcrHeldBackReport report;
    if (!builder.HeldBack(output, &report)) {
        fprintf(stderr, "ocrbuild: cannot read back %s\n", output.c_str());
        return 1;
    }
    // The clock was started before the training folder was loaded, so this time also covers
    // drawing the glyphs, writing the file and testing the held-back images.
    printf("ocrbuild: built in %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    printf("ocrbuild: %d features, %dx%d glyphs, up to %d prototypes a class; model written to %s\n",
           params.features, params.glyphRows, params.glyphCols, params.prototypesPerClass, output.c_str());
    // A source without held-back images gets no line, which also keeps its rate from dividing by
    // zero; the total below prints 0.0 in that case.
    for (int s = 0; s < OcrSourceCount; s++)
        if (report.tested[s])
            printf("ocrbuild: held back, %s: %.1f%% of %d\n", OcrSourceName((OcrSource)s),
                   100.0 * report.right[s] / report.tested[s], report.tested[s]);
    printf("ocrbuild: held back, all: %.1f%% of %d; most frequent true -> read:", 
           report.Tested() ? 100.0 * report.Right() / report.Tested() : 0.0, report.Tested());
    for (const auto& [pair, count] : report.TopConfusions(10))
        printf(" %c->%c %d", pair.first, pair.second, count);
    printf("\n");
    return 0;
}
