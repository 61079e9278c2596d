/*
 * Builds a character model from rendered glyphs on the first call of RenderedModelPath and keeps
 * it in a temporary folder until the program ends. Later calls return the same path; if a step
 * fails they return an empty string, which tests must check before loading.
 */
#pragma once
// A small character model built from rendered glyphs, written once per test program.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "OcrModelBuilder.h"
#include "RenderText.h"

// The folder goes when the test program ends.
struct TempFolder {
    std::string path;
    TempFolder() {
        char dir[] = "/tmp/dorv_model_XXXXXX";
        if (mkdtemp(dir)) path = dir;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

inline const std::string& RenderedModelPath() {
    // Must be set up before path, whose initialiser reads it.
    static TempFolder folder;
    static std::string path = [] {
        const std::string& d = folder.path;
        if (d.empty()) return std::string();
        OcrModelBuilder b;
        b.params.holdBackEvery = 0;
        // I, O and Q have no samples, so plates to be read must do without them.
        const char* alphabet = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
        for (const char* p = alphabet; *p; p++)
            for (int font : {cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_DUPLEX})
                for (int thick : {2, 3, 4})
                    for (int height : {24, 32, 40}) b.AddInkImage(*p, RenderGlyph(*p, font, thick, height));
        std::string error;
        std::string file = d + "/ocr.dat";
        if (!b.Build(&error) || !b.Write(file)) return std::string();
        return file;
    }();
    return path;
}
