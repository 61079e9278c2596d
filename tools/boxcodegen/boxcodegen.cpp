// Writes rendered container-code windows with their ground truth, one "<name>.txt" per window
// in the tab-separated form "file x y width height code".
// Usage: boxcodegen [--seed N] [--count N] [--font FILE] [--layout one|two|vertical|any]
//                   [--polarity dark|light|any] <output folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <opencv2/imgcodecs.hpp>
#include "BoxCodeGenerator.h"

namespace {

// Returns the exit status so that a caller can print and leave in one statement; 2 marks a bad
// command line, while failures later in main give 1.
int Usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--seed N] [--count N] [--font FILE] [--layout one|two|vertical|any] "
                 "[--polarity dark|light|any] <output folder>\n",
                 self);
    return 2;
}

// Takes whole decimal numbers from 0 to 1000000 and leaves *out untouched otherwise. Empty text
// fails on its first character, "12x" because strtol stops at the x, and a number too long for a
// long because strtol clamps it to a value outside the range.
bool Number(const char* text, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int seed = 1, count = 10;
    std::string font = CodeFontFile(), layout = "any", polarity = "any", folder;
    // Each option takes its value with ++i. An option standing last has no value, so it falls
    // through to the "--" branch and ends in the usage text, as a second folder does.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seed" && hasValue) {
            if (!Number(argv[++i], &seed)) return Usage(argv[0]);
        } else if (a == "--count" && hasValue) {
            if (!Number(argv[++i], &count)) return Usage(argv[0]);
        } else if (a == "--font" && hasValue) {
            font = argv[++i];
        } else if (a == "--layout" && hasValue) {
            layout = argv[++i];
            if (layout != "one" && layout != "two" && layout != "vertical" && layout != "any") return Usage(argv[0]);
        } else if (a == "--polarity" && hasValue) {
            polarity = argv[++i];
            if (polarity != "dark" && polarity != "light" && polarity != "any") return Usage(argv[0]);
        } else if (a.rfind("--", 0) == 0 || !folder.empty()) {
            return Usage(argv[0]);
        } else {
            folder = a;
        }
    }
    if (folder.empty()) return Usage(argv[0]);
    BoxCodeGenerator generator;
    if (!generator.Load(font)) {
        std::fprintf(stderr, "boxcodegen: cannot load the font %s\n", font.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    cv::RNG rng(static_cast<uint64_t>(seed));
    for (int i = 0; i < count; ++i) {
        // uniform leaves out its upper bound, so this gives 0, 1 or 2, one per layout. The draw is
        // made even when --layout overrides it.
        CodeLayout l = static_cast<CodeLayout>(rng.uniform(0, 3));
        if (layout == "one") l = CodeLayout::OneRow;
        else if (layout == "two") l = CodeLayout::TwoRows;
        else if (layout == "vertical") l = CodeLayout::Vertical;
        BoxCodeStyle style = RandomCodeStyle(rng, l);
        // Set after the whole style has been drawn, so forcing a polarity takes no draw away from
        // rng.
        if (polarity != "any") style.lightOnDark = polarity == "light";
        BoxCodeWindow w = generator.Render(RandomContainerCode(rng), style, rng);
        if (w.image.empty()) {
            std::fprintf(stderr, "boxcodegen: the font draws no code\n");
            return 1;
        }
        // A window that already carries its JPEG bytes is written as it is, since encoding it
        // again would add a second loss. One without them is encoded here at quality 95.
        if (w.jpeg.empty()) cv::imencode(".jpg", w.image, w.jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
        char name[32];
        std::snprintf(name, sizeof name, "box%05d", i + 1);
        const std::string image = std::string(name) + ".jpg";
        std::ofstream(folder + "/" + image, std::ios::binary)
            .write(reinterpret_cast<const char*>(w.jpeg.data()), static_cast<std::streamsize>(w.jpeg.size()));
        // The box is in pixels of the image named in the first field.
        std::ofstream(folder + "/" + name + ".txt") << image << '\t' << w.box.x << '\t' << w.box.y << '\t'
                                                    << w.box.width << '\t' << w.box.height << '\t' << w.code << '\n';
    }
    std::printf("boxcodegen: %d windows written to %s\n", count, folder.c_str());
    return 0;
}
