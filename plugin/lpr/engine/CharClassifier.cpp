/*
 * Recognises single characters by comparing them with labelled prototypes from a model file.
 * Classify trims the image and resamples it to a fixed grid, projects that onto integer weight
 * vectors and takes the nearest prototype of each label by squared distance. Distances become
 * confidences through limits stored in the model. Load must succeed first, because an empty model
 * makes Classify return -4. Classify writes to the shared glyph, feature and threshold members, so
 * concurrent calls on one object would overwrite each other.
 */
#include "CharClassifier.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unistd.h>
#include "ImageHelpers.h"
#include "platform/RegularFile.h"

namespace {
const size_t kMaxModelBytes = 64u << 20;   // a character model is well under a megabyte

// Reads a field of at most four characters, skipping leading spaces and stopping at the first
// non-digit. A field without digits gives -1, which no valid header value matches.
int ColumnInt(const char* line, size_t len, size_t from) {
    int v = 0;
    size_t i = from, end = from + 4;
    while (i < end && i < len && line[i] == ' ') i++;
    bool any = false;
    while (i < end && i < len && line[i] >= '0' && line[i] <= '9') {
        v = v * 10 + (line[i] - '0');
        i++;
        any = true;
    }
    return any ? v : -1;
}

// Reads raw ints, so the file must match the machine's byte order and int size.
bool ReadInts(FILE* f, int* out, size_t n) { return fread(out, sizeof(int), n, f) == n; }

bool IsAlnum(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool MakeGlyph(const unsigned char* const* rows, int height, int width, const GlyphParams& p,
               unsigned char* glyph, int* boxH, int* boxW) {
    if (height <= 0 || width <= 0 || p.rows < 2 || p.cols < 2) return false;
    int x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
    // Moves each edge inwards while its count of bright pixels is at most trim percent of its
    // inner neighbour's. With trim 50, a column of 2 beside one of 10 goes (limit 5), while 10
    // beside 12 stays (limit 6).
    if (p.trim != 0) {
        std::vector<int> col(width, 0), row(height, 0);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (rows[y][x] > 128) { col[x]++; row[y]++; }
        while (x0 < width - 1 && col[x0] <= col[x0 + 1] * p.trim / 100) x0++;
        while (x1 > 0 && col[x1] <= col[x1 - 1] * p.trim / 100) x1--;
        while (y0 < height - 1 && row[y0] <= row[y0 + 1] * p.trim / 100) y0++;
        while (y1 > 0 && row[y1] <= row[y1 - 1] * p.trim / 100) y1--;
    }
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // Keeps thin characters from being stretched across the whole grid. With aspect 80, height 40
    // and widen 50 the minimum is 16; a width of 6 is below it, so 7 columns are added per side,
    // giving 20.
    long long minW = RoundHalfAway((float)((long long)p.aspect * h * p.widen) / 10000.0f);
    if (w < minW) {
        int d = (int)std::floor(0.5f * (float)(h * p.widen / 100 - w));
        x0 -= d;
        x1 += d;
    }
    w = x1 - x0 + 1;
    h = y1 - y0 + 1;
    if (w <= 0 || h <= 0 || (long long)w * h > 49000) return false;
    std::vector<unsigned char> box((size_t)w * h, 0);
    for (int y = 0; y < h; y++) {
        int sy = y0 + y;
        // The widened box may extend past the image; those pixels stay 0.
        if (sy < 0 || sy >= height) continue;
        for (int x = 0; x < w; x++) {
            int sx = x0 + x;
            if (sx >= 0 && sx < width) box[(size_t)y * w + x] = rows[sy][sx];
        }
    }
    auto px = [&](int yy, int xx) { return (int)box[(size_t)yy * w + xx]; };
    for (int r = 0; r < p.rows; r++) {
        // Bilinear sampling in integers, with positions in hundredths. For h 30 and 16 grid rows,
        // row 1 falls at 193: source row 1 weighs 7 and row 2 weighs 93. The last grid row lands
        // exactly on h - 1, where yn is clamped.
        int sy = r * (h - 1) * 100 / (p.rows - 1);
        int yy = sy / 100, fy = sy - 100 * yy, yn = std::min(yy + 1, h - 1);
        for (int c = 0; c < p.cols; c++) {
            int sx = c * (w - 1) * 100 / (p.cols - 1);
            int xx = sx / 100, fx = sx - 100 * xx, xn = std::min(xx + 1, w - 1);
            int top = px(yy, xn) * fx + px(yy, xx) * (100 - fx);
            int bottom = px(yn, xn) * fx + px(yn, xx) * (100 - fx);
            glyph[r * p.cols + c] = (unsigned char)(((top * (100 - fy) + bottom * fy) / 100) / 100);
        }
    }
    if (boxH) *boxH = h;
    if (boxW) *boxW = w;
    return true;
}

void CharClassifier::Release() {
    numProto = 0;
    aspect = 0;
    statA.clear(); statB.clear(); prototypes.clear(); projection.clear();
    labels.clear(); glyph.clear(); features.clear();
}

// Takes ownership of f and closes it on success and failure alike. Any earlier model is released
// first, so a failed load leaves none.
int CharClassifier::Load(FILE* f) {
    Release();
    if (!f) return -3;
    auto fail = [&](int code) { Release(); fclose(f); return code; };
    char line[256];
    size_t len = 0;
    bool lf = false;
    while (len < 255) {
        int c = fgetc(f);
        if (c == EOF) break;
        line[len++] = (char)c;
        if (c == '\n') { lf = true; break; }
    }
    if (!lf) return fail(-3);
    version = ColumnInt(line, len, 16);
    modelType = ColumnInt(line, len, 27);
    if (version != 1 || (modelType != 100 && modelType != 101 && modelType != 102)) return fail(-3);
    int dims[6];
    if (!ReadInts(f, dims, 6)) return fail(-3);
    // Outside data: refuse dimensions that overflow, divide by zero or exceed the file.
    long long F = dims[0], GR = dims[1], GC = dims[2], P = dims[3];
    if (F < 1 || GR < 2 || GC < 2 || P < 1 || F > 4096 || GR > 1024 || GC > 1024) return fail(-3);
    long long stats = modelType == 100 ? 512 : modelType == 101 ? 256 : 2;
    // Size of the remaining data: four bytes per int and one per label. With 10 features, a 16x16
    // grid, 50 prototypes and type 102, that is 4 * (2560 + 500 + 2) + 50 = 12298 bytes.
    long long need = 4 * (F * GR * GC + P * F + stats) + P;
    long here = ftell(f);
    if (here < 0 || fseek(f, 0, SEEK_END) != 0) return fail(-3);
    long long avail = ftell(f) - here;
    fseek(f, here, SEEK_SET);
    if (need > avail) return fail(-3);
    try {
        projection.assign((size_t)(F * GR * GC), 0);
        prototypes.assign((size_t)(P * F), 0);
        labels.assign((size_t)P + 1, 0);
        glyph.assign((size_t)(GR * GC), 0);
        features.assign((size_t)F, 0);
        statA.assign(256, 0);
        statB.assign(256, 0);
    } catch (const std::bad_alloc&) {
        return fail(-2);
    }
    if (!ReadInts(f, projection.data(), projection.size()) || !ReadInts(f, prototypes.data(), prototypes.size()) ||
        fread(labels.data(), 1, (size_t)P, f) != (size_t)P)
        return fail(-3);
    bool ok = true;
    if (modelType == 100) ok = ReadInts(f, statA.data(), 256) && ReadInts(f, statB.data(), 256);
    else if (modelType == 101) ok = ReadInts(f, statA.data(), 256);
    else ok = ReadInts(f, &globalMean, 1) && ReadInts(f, &globalSpread, 1);
    if (!ok) return fail(-3);
    numFeatures = (int)F; glyphRows = (int)GR; glyphCols = (int)GC;
    trim = dims[4];
    aspect = dims[5];
    numProto = (int)P;
    fclose(f);
    widening = 50;
    threshold1 = 80;
    threshold2 = 75;
    return 0;
}

void CharClassifier::Project(const unsigned char* g, long long* out) const {
    long long n = (long long)glyphRows * glyphCols;
    for (int i = 0; i < numFeatures; i++) {
        const int* wgt = &projection[(size_t)(i * n)];
        long long sum = 0;
        for (long long k = 0; k < n; k++) sum += (long long)g[k] * wgt[k];
        out[i] = sum / (n * 128);
    }
}

void CharClassifier::Bounds(int c, double* lower, double* upper) const {
    if (modelType == 100) {
        *lower = (double)statA[c] + 2.0 * statB[c];
        *upper = (double)statA[c] + 4.0 * statB[c];
    } else if (modelType == 101) {
        *lower = statA[c];
        *upper = 3.0 * statA[c];
    } else {
        *lower = (double)globalMean + 2.0 * globalSpread;
        *upper = (double)globalMean + 4.0 * globalSpread;
    }
}

int CharClassifier::Load(const std::string& path) {
    // A regular file only, opened without waiting: a FIFO in its place must not hang a start.
    const int fd = OpenRegularFile(path, kMaxModelBytes);
    if (fd < 0) return -1;
    FILE* f = fdopen(fd, "rb");
    // Until fdopen succeeds the descriptor still belongs to this function, so it must be closed
    // here.
    if (!f) {
        close(fd);
        return -1;
    }
    return Load(f);  // closes the file
}

// Returns the number of alternatives written, or 0 when nothing is accepted. The caller's array
// needs room for maxAlternatives entries.
int CharClassifier::Classify(const unsigned char* const* rows, int height, int width,
                             OcrAlternative* alternatives, int* boxSize, int threshold, int maxAlternatives) {
    if (numProto == 0) return -4;
    GlyphParams gp{trim, aspect, widening, glyphRows, glyphCols};
    int bh = 0, bw = 0;
    if (!MakeGlyph(rows, height, width, gp, glyph.data(), &bh, &bw)) return 0;
    Project(glyph.data(), features.data());

    const long long NONE = -1;
    long long classDist[256];
    std::fill(classDist, classDist + 256, NONE);
    long long bestD = NONE;
    int bestLabel = 0;
    for (int k = 0; k < numProto; k++) {
        const int* proto = &prototypes[(size_t)k * numFeatures];
        long long d = 0;
        for (int i = 0; i < numFeatures; i++) {
            long long diff = features[i] - proto[i];
            d += diff * diff;
        }
        int c = labels[k];
        if (classDist[c] == NONE || d < classDist[c]) classDist[c] = d;
        if (bestD == NONE || d < bestD) { bestD = d; bestLabel = c; }
    }
    auto score = [&](int c, double s, int* conf, int* rel) {
        double L, U;
        Bounds(c, &L, &U);
        if (U == L) {
            *conf = 0;
        } else {
            // A falling logistic curve: a distance at the lower limit gives 80 percent of s,
            // halfway to the upper limit 50 and at the upper limit 20.
            float k = 2.7726f / (float)(U - L);
            float M = (float)(L + U) * k / 2.0f;
            float v = (float)s * (1.0f - 1.0f / (1.0f + std::exp(M - k * (float)classDist[c])));
            *conf = RoundHalfAway(v);
        }
        // Relative to the nearest prototype: distances of 300 and 400 give 75. A zero distance is
        // handled apart to avoid dividing 0 by 0.
        if (classDist[c] == 0) *rel = 100;
        else *rel = RoundHalfAway(100.0 * (double)bestD / (double)classDist[c]);
    };
    threshold1 = threshold2 = threshold;
    int bestConf = 0, bestRel = 0;
    score(bestLabel, 100.0, &bestConf, &bestRel);
    if (bestConf < threshold1 || bestRel < threshold2) return 0;

    std::vector<OcrAlternative> list;
    auto push = [&](int conf, int rel, int c) {
        OcrAlternative a;
        a.confidence = (unsigned char)std::clamp(conf, 0, 255);
        a.relScore = (unsigned char)std::clamp(rel, 0, 255);
        a.ch = (unsigned char)c;
        list.push_back(a);
        // A zero is also offered as the letter o with equal scores, which takes a second place in
        // the list.
        if (c == '0') {
            a.ch = 'o';
            list.push_back(a);
        }
    };
    if (IsAlnum(bestLabel)) push(bestConf, bestRel, bestLabel);
    // Except for type 102, rivals are scaled by the winner's confidence: with 90, one at its lower
    // limit gets 72.
    double scale = modelType == 102 ? 100.0 : (double)bestConf;
    for (int c = 0; c < 256; c++) {
        if (!IsAlnum(c) || c == bestLabel || classDist[c] == NONE) continue;
        int conf, rel;
        score(c, scale, &conf, &rel);
        if (conf >= threshold1 && rel >= threshold2) push(conf, rel, c);
    }
    if (list.empty()) return 0;
    // Stable, so on equal scores the winner stays ahead of its rivals and 0 ahead of o.
    std::stable_sort(list.begin(), list.end(), [](const OcrAlternative& a, const OcrAlternative& b) {
        if (a.relScore != b.relScore) return a.relScore > b.relScore;
        return a.confidence > b.confidence;
    });
    int n = (int)std::min<size_t>(list.size(), (size_t)std::max(maxAlternatives, 0));
    for (int i = 0; i < n; i++) alternatives[i] = list[i];
    if (boxSize) { boxSize[0] = bh; boxSize[1] = bw; }
    return n;
}
