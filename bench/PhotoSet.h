#pragma once
// A folder of plate photos with one-line ground truth files ("file x y w h plate"), split in a
// working half and a held-out half (every third photo in name order) that is only measured.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

struct BenchPhoto {
    std::filesystem::path path;
    std::string name, plate;
    int x = 0, y = 0, w = 0, h = 0;
    bool heldOut = false;
};

inline std::vector<BenchPhoto> LoadPhotoSet(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".jpg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<BenchPhoto> out;
    for (const fs::path& p : files) {
        fs::path truth = p;
        truth.replace_extension(".txt");
        std::ifstream in(truth);
        BenchPhoto ph;
        std::string file;
        if (!(in >> file >> ph.x >> ph.y >> ph.w >> ph.h >> ph.plate)) continue;
        ph.path = p;
        ph.name = p.filename().string();
        ph.heldOut = out.size() % 3 == 2;
        out.push_back(ph);
    }
    return out;
}

// Edit steps turning truth into read: substitutions as (true, read), a dropped true character
// as (true, '_'), an extra read character as ('_', read).
inline std::vector<std::pair<char, char>> EditPairs(const std::string& truth, const std::string& read) {
    size_t n = truth.size(), m = read.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; i++) d[i][0] = (int)i;
    for (size_t j = 0; j <= m; j++) d[0][j] = (int)j;
    for (size_t i = 1; i <= n; i++)
        for (size_t j = 1; j <= m; j++)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (truth[i - 1] != read[j - 1])});
    std::vector<std::pair<char, char>> pairs;
    size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + (truth[i - 1] != read[j - 1])) {
            if (truth[i - 1] != read[j - 1]) pairs.emplace_back(truth[i - 1], read[j - 1]);
            i--, j--;
        } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
            pairs.emplace_back(truth[i - 1], '_');
            i--;
        } else {
            pairs.emplace_back('_', read[j - 1]);
            j--;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

inline int EditDistance(const std::string& a, const std::string& b) { return (int)EditPairs(a, b).size(); }

// Share of the smaller box that the two boxes have in common, in percent.
inline int BoxOverlapPercent(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    int ix = std::min(ax + aw, bx + bw) - std::max(ax, bx);
    int iy = std::min(ay + ah, by + bh) - std::max(ay, by);
    long long smaller = std::min((long long)aw * ah, (long long)bw * bh);
    if (ix <= 0 || iy <= 0 || smaller <= 0) return 0;
    return (int)((long long)ix * iy * 100 / smaller);
}
