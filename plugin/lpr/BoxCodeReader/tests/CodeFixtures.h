#pragma once
// Fixtures of the container reader's tests: windows drawn by the code generator in its face
// (DejaVu Sans Condensed Bold), and a small character model built once per test program from
// that face's glyphs as the reader itself cuts them.
#include <string>
#include <opencv2/imgproc.hpp>
#include "BoxCodeGenerator.h"
#include "CodeCandidates.h"
#include "CodeCharacters.h"
#include "CodeSegmentation.h"
#include "OcrModelBuilder.h"
#include "TestModel.h"

// The fixtures' wider sibling face, whose M and W are split at the starting running aspect.
inline std::string WideCodeFontFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

// A clean window of code in layout, characters charHeight high, the check digit unboxed unless
// checkBox.
inline BoxCodeWindow CodeWindow(const std::string& code, CodeLayout layout, int charHeight = 28,
                                bool lightOnDark = false, const std::string& font = CodeFontFile(),
                                bool checkBox = false)
{
    BoxCodeGenerator generator;
    if (!generator.Load(font)) return BoxCodeWindow();
    BoxCodeStyle style;
    style.layout = layout;
    style.charHeight = charHeight;
    style.lightOnDark = lightOnDark;
    style.checkBox = checkBox;
    cv::RNG rng(11);
    return generator.Render(code, style, rng);
}

// Every digit and capital of the fixtures' face and its wider sibling at six heights, on one
// row and stacked, cut by the reader from its own normalised images (a window whose row is not
// cut into eleven boxes is left out).
inline const std::string& CodeModelPath()
{
    static TempFolder folder;
    static const std::string path = [] {
        if (folder.path.empty()) return std::string();
        OcrModelBuilder builder;
        builder.params.holdBackEvery = 0;
        const std::string faces[] = {CodeFontFile(), WideCodeFontFile()};
        const char* lines[] = {"0123456789A", "BCDEFGHIJKL", "MNOPQRSTUVW", "XYZ0A1B2C3D"};
        for (const std::string& face : faces)
            for (const char* line : lines)
                for (int height : {18, 22, 26, 30, 34, 38})
                    for (CodeLayout layout : {CodeLayout::OneRow, CodeLayout::Vertical}) {
                        const BoxCodeWindow w = CodeWindow(line, layout, height, false, face);
                        CodeCandidates found;
                        if (w.image.empty() || !FindCodeCandidates(w.image, 14, 44, found)) return std::string();
                        for (CodeCandidate& c : found) {
                            const bool cut = c.vertical ? SegmentVertical(c) : SegmentHorizontal(c, 50);
                            if (!cut || c.normBoxes.size() != 11) continue;
                            for (size_t i = 0; i < 11; ++i)
                                builder.AddInkImage(line[i], CodeCharacterImage(c.reading, c.normBoxes[i]));
                        }
                    }
        std::string error;
        const std::string file = folder.path + "/ocr.dat";
        if (!builder.Build(&error) || !builder.Write(file)) return std::string();
        return file;
    }();
    return path;
}
