#pragma once
// A hand-made model file of 4 x 4 glyphs and two features, for classifier and reading tests.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include "CharClassifier.h"

// A tiny model of 4 x 4 glyphs and two features: the mean level, and the left half minus the
// right half. Written byte for byte as the file format lays it out.
struct TinyModel {
    std::string version = "1", type = "100";
    int trim = 0, aspect = 0;
    std::vector<std::vector<int>> protos = {{255, 0}, {128, 128}, {0, 0}};
    std::string labels = "a1#";
    std::vector<std::pair<int, std::pair<int, int>>> stats = {
        {'a', {0, 1000}}, {'1', {10000, 3000}}, {'#', {5000, 2500}}};
    int globalMean = 0, globalSpread = 0;
    bool truncate = false;
    int featuresOverride = 0;

    std::string Bytes() const {
        std::string header = "DORVANE OCR VER " + std::string(4 - version.size(), ' ') + version + " TYPE " +
                             std::string(4 - type.size(), ' ') + type + "\n";
        std::string b = header;
        auto put = [&](int v) { b.append(reinterpret_cast<const char*>(&v), 4); };
        int F = featuresOverride ? featuresOverride : 2;
        for (int v : {F, 4, 4, (int)protos.size(), trim, aspect}) put(v);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) put(128);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) put(c < 2 ? 128 : -128);
        for (const auto& p : protos)
            for (int v : p) put(v);
        b += labels;
        if (type == "100" || type == "101") {
            std::vector<int> A(256, 0), B(256, 0);
            for (const auto& s : stats) { A[s.first] = s.second.first; B[s.first] = s.second.second; }
            for (int v : A) put(v);
            if (type == "100")
                for (int v : B) put(v);
        } else {
            put(globalMean);
            put(globalSpread);
        }
        if (truncate) b.resize(b.size() - 10);
        return b;
    }
};

inline int LoadModel(CharClassifier& c, const std::string& bytes) {
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return c.Load(f);  // closes the file
}

