/*
 * Tests the character classifier against tiny models built in memory, without a real model file.
 * TinyModel supplies the bytes, LoadModel feeds them to a classifier, and Image wraps a uniform
 * picture whose features are known, so distances and scores can be worked out by hand. A test
 * usually changes a few model fields, loads, classifies and compares the alternatives in order.
 * Loading has to come first, since an unloaded classifier answers -4. MakeGlyph, which trims and
 * widens the character box, is tested directly on pixel rows.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "CharClassifier.h"
#include "TinyModel.h"

namespace {

// The row pointers refer to the buffers inside pix, so Link must run again after pix is resized or
// its rows are replaced. A copied Image would still point into the source's pixels. Classify reads
// pix[0] and therefore needs at least one row.
struct Image {
    std::vector<std::vector<unsigned char>> pix;
    std::vector<const unsigned char*> rows;
    Image(int h, int w, unsigned char v) : pix(h, std::vector<unsigned char>(w, v)) { Link(); }
    void Link() {
        rows.clear();
        for (auto& r : pix) rows.push_back(r.data());
    }
    int Classify(CharClassifier& c, OcrAlternative* a, int* box = nullptr, int threshold = 10, int most = 10) {
        return c.Classify(rows.data(), (int)pix.size(), (int)pix[0].size(), a, box, threshold, most);
    }
};

}  // namespace

TEST(CharClassifier, RefusesBadHeadersAndDimensions) {
    struct Case { const char* name; TinyModel m; int expected; };
    TinyModel good, v2, t103, t101, trunc, zeroF;
    v2.version = "2";
    t103.type = "103";
    t101.type = "101";
    trunc.truncate = true;
    zeroF.featuresOverride = -1;
    Case cases[] = {{"good", good, 0}, {"version 2", v2, -3}, {"type 103", t103, -3}, {"type 101", t101, 0},
                    {"short file", trunc, -3}, {"negative features", zeroF, -3}};
    for (const Case& c : cases) {
        CharClassifier cls;
        EXPECT_EQ(LoadModel(cls, c.m.Bytes()), c.expected) << c.name;
        // Loaded must agree with the return code: a refused model leaves the classifier unloaded.
        EXPECT_EQ(cls.Loaded(), c.expected == 0) << c.name;
    }
    CharClassifier cls;
    EXPECT_EQ(LoadModel(cls, std::string(300, 'x')), -3);  // no line feed in the first 255 bytes
    std::string huge = good.Bytes();
    int big = 1 << 30;
    // Skips the header line and three 4-byte integers, then overwrites the fourth. The value 2^30
    // is positive, so a check for negative dimensions alone would let it through.
    huge.replace(huge.find('\n') + 1 + 12, 4, reinterpret_cast<const char*>(&big), 4);  // GC
    EXPECT_EQ(LoadModel(cls, huge), -3);
}

TEST(CharClassifier, ScoresFromDistancesAndBounds) {
    CharClassifier cls;
    ASSERT_EQ(LoadModel(cls, TinyModel().Bytes()), 0);
    EXPECT_EQ(cls.widening, 50);
    // The threshold is 80 after loading, but Classify stores the caller's value in the same field,
    // hence the 10 checked at the end.
    EXPECT_EQ(cls.threshold1, 80);
    OcrAlternative a[10];
    // Uniform 200: features (200, 0); d(a) = 3025, d(1) = 21568, d(#) = 40000.
    // a: L 2000, U 4000 -> 100 * (1 - 1 / (1 + e^(4.1589 - 4.1936))) = 49.1; relative 100.
    // 1: L 16000, U 22000 -> 49 * 0.2339 = 11.5 -> 11; relative 100 * 3025 / 21568 = 14.
    Image img(4, 4, 200);
    int box[2] = {0, 0};
    ASSERT_EQ(img.Classify(cls, a, box), 2);
    EXPECT_EQ(a[0].ch, 'a');
    EXPECT_EQ(a[0].confidence, 49);
    EXPECT_EQ(a[0].relScore, 100);
    EXPECT_EQ(a[1].ch, '1');
    EXPECT_EQ(a[1].confidence, 11);
    EXPECT_EQ(a[1].relScore, 14);
    EXPECT_EQ(box[0], 4);
    EXPECT_EQ(box[1], 4);
    EXPECT_EQ(cls.threshold1, 10);
}

TEST(CharClassifier, ThresholdAndNumberOfAlternativesComeFromTheCaller) {
    CharClassifier cls;
    ASSERT_EQ(LoadModel(cls, TinyModel().Bytes()), 0);
    OcrAlternative a[10];
    Image img(4, 4, 200);  // 'a' at 49 / 100, '1' at 11 / 14 (see above)
    struct Case { int threshold, most, count; };
    // The limit is inclusive: 49 keeps 'a' and 50 drops it. It applies to the confidence, as the
    // relative score of 'a' is 100 in every row.
    const Case cases[] = {
        {10, 10, 2},
        {10, 1, 1},   // only the best
        {30, 10, 1},  // the container reader's threshold drops '1'
        {49, 10, 1},
        {50, 10, 0},  // the best itself falls below
        {10, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(img.Classify(cls, a, nullptr, c.threshold, c.most), c.count) << c.threshold << " " << c.most;
        // With a count of 0, the array may still hold the alternatives of an earlier row.
        if (c.count > 0) {
            EXPECT_EQ(a[0].ch, 'a');
        }
    }
}

TEST(CharClassifier, LoadsAModelFileByPath) {
    CharClassifier cls;
    // A file that cannot be opened gives -1, distinct from the -3 for refused contents.
    EXPECT_EQ(cls.Load(std::string("/nonexistent/ocr.dat")), -1);
    EXPECT_FALSE(cls.Loaded());
    // mkstemp writes the final name over the X characters, so this must be a writable array, not a
    // pointer to a literal.
    char path[] = "/tmp/dorv-ocr-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string bytes = TinyModel().Bytes();
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
    EXPECT_EQ(cls.Load(std::string(path)), 0);
    EXPECT_TRUE(cls.Loaded());
    unlink(path);
}

// The unreturned best label still sets the scale for the others: the relative score of '1' is 100
// * 10000 / 17168 = 58, not 100, although '1' comes first in the output. Confidence is rounded,
// 55.98 becoming 56.
TEST(CharClassifier, BestLabelOutsideLettersAndDigitsIsNotReturned) {
    CharClassifier cls;
    ASSERT_EQ(LoadModel(cls, TinyModel().Bytes()), 0);
    OcrAlternative a[10];
    // Uniform 100: best is "#" at 10000 (its lower bound: confidence 80); "1" at 17168 gets
    // 80 * 0.6998 = 56 and relative 58; "a" is too far.
    Image img(4, 4, 100);
    ASSERT_EQ(img.Classify(cls, a), 1);
    EXPECT_EQ(a[0].ch, '1');
    EXPECT_EQ(a[0].confidence, 56);
    EXPECT_EQ(a[0].relScore, 58);
}

TEST(CharClassifier, ZeroIsFollowedByLowerCaseO) {
    TinyModel m;
    m.labels = "a0#";
    // The statistics are keyed by character, so the entry for the second label has to be renamed
    // along with it.
    m.stats[1].first = '0';
    CharClassifier cls;
    ASSERT_EQ(LoadModel(cls, m.Bytes()), 0);
    OcrAlternative a[10];
    Image img(4, 4, 200);
    // Two characters give three entries, because 'o' is added with the scores of '0'. The caller's
    // array needs room for it.
    ASSERT_EQ(img.Classify(cls, a), 3);
    EXPECT_EQ(a[1].ch, '0');
    EXPECT_EQ(a[2].ch, 'o');
    EXPECT_EQ(a[2].confidence, a[1].confidence);
    EXPECT_EQ(a[2].relScore, a[1].relScore);
}

TEST(CharClassifier, TiesGoToTheEarlierPrototypeAndExactHitsScore100) {
    TinyModel m;
    m.protos = {{200, 0}, {200, 0}};
    m.labels = "ba";
    // Listed in the opposite order to the labels, so the expected 'b' first follows the prototypes
    // and not the statistics.
    m.stats = {{'a', {0, 1000}}, {'b', {0, 1000}}};
    CharClassifier cls;
    ASSERT_EQ(LoadModel(cls, m.Bytes()), 0);
    OcrAlternative a[10];
    Image img(4, 4, 200);
    ASSERT_EQ(img.Classify(cls, a), 2);
    EXPECT_EQ(a[0].ch, 'b');
    // Both distances are 0, so dividing the best distance by the alternative's own would be 0 / 0;
    // the expected score is 100.
    EXPECT_EQ(a[0].relScore, 100);
    EXPECT_EQ(a[0].confidence, 98);  // distance 0, bounds 2000 and 4000
    EXPECT_EQ(a[1].ch, 'a');         // same distance: relative 100 as well
}

// One mean and spread serve all characters here. With a mean of 0 the bounds are 2 and 4 times the
// spread, and the confidence of '1' comes straight from its own distance, without the factor taken
// from the best match in the per-character case.
TEST(CharClassifier, GlobalStatisticsDoNotScaleAlternatives) {
    TinyModel m;
    m.type = "102";
    m.globalMean = 0;
    m.globalSpread = 6000;  // L 12000, U 24000
    CharClassifier cls;
    ASSERT_EQ(LoadModel(cls, m.Bytes()), 0);
    OcrAlternative a[10];
    Image img(4, 4, 200);
    // a at 3025: 100 * (1 - 1/(1 + e^(4.1589 - 0.6990))) = 97; 1 at 21568: 100 * (1 - 1/(1 + e^(4.1589 - 4.9832))) = 30.
    ASSERT_EQ(img.Classify(cls, a), 2);
    EXPECT_EQ(a[0].confidence, 97);
    EXPECT_EQ(a[1].ch, '1');
    EXPECT_EQ(a[1].confidence, 30);
}

TEST(CharClassifier, RejectsFarCharactersAndWorksOnlyWhenLoaded) {
    CharClassifier cls;
    OcrAlternative a[10];
    Image img(4, 4, 200);
    EXPECT_EQ(img.Classify(cls, a), -4);
    TinyModel m;
    // A spread of 10 puts the bounds at 20 and 40, far below distances in the thousands. The
    // result is then 0, an empty answer, and not the -4 of an unloaded classifier.
    m.stats = {{'a', {0, 10}}, {'1', {0, 10}}, {'#', {0, 10}}};
    ASSERT_EQ(LoadModel(cls, m.Bytes()), 0);
    EXPECT_EQ(img.Classify(cls, a), 0);
    cls.Release();
    EXPECT_EQ(img.Classify(cls, a), -4);
}

TEST(MakeGlyph, TrimsByInkProfilesAndWidensNarrowBoxes) {
    // A 10 x 10 image with ink in columns 4..5, rows 2..7.
    std::vector<std::vector<unsigned char>> pix(10, std::vector<unsigned char>(10, 0));
    for (int y = 2; y <= 7; y++) pix[y][4] = pix[y][5] = 255;
    std::vector<const unsigned char*> rows;
    for (auto& r : pix) rows.push_back(r.data());
    // Holds the 4 x 4 output. The height and width reported by MakeGlyph are those of the box in
    // source pixels, not of this glyph.
    unsigned char glyph[16];
    struct Case { int trim, aspect, widen; int h, w; } cases[] = {
        {0, 0, 50, 10, 10},     // no trim: the whole image
        {20, 0, 50, 6, 2},      // trimmed to the ink
        {20, 100, 50, 6, 2},    // minimum width 3 > 2, but d = floor(0.5 * (3 - 2)) = 0
        {20, 100, 100, 6, 6},   // minimum 6: d = floor(0.5 * (6 - 2)) = 2 each side
        {20, 300, 50, 6, 2},    // minimum 9 but h * W / 100 = 3: d = floor(0.5) = 0
    };
    for (const Case& c : cases) {
        GlyphParams p{c.trim, c.aspect, c.widen, 4, 4};
        int h = 0, w = 0;
        ASSERT_TRUE(MakeGlyph(rows.data(), 10, 10, p, glyph, &h, &w));
        SCOPED_TRACE(::testing::Message() << c.trim << " " << c.aspect << " " << c.widen);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(w, c.w);
    }
    // A narrowing: aspect 400 makes the minimum 20 > 10 but h * W / 100 = 5 < 10: d = -3.
    GlyphParams p{0, 400, 50, 4, 4};
    int h = 0, w = 0;
    ASSERT_TRUE(MakeGlyph(rows.data(), 10, 10, p, glyph, &h, &w));
    // The floor goes towards minus infinity: 0.5 * (5 - 10) = -2.5 becomes -3, taking three
    // columns off each side, 10 - 6 = 4. Cutting towards zero would leave 6.
    EXPECT_EQ(w, 4);
    // No ink with a trim: x0 runs past x1, nothing to classify.
    std::vector<std::vector<unsigned char>> blank(10, std::vector<unsigned char>(10, 0));
    std::vector<const unsigned char*> brow;
    for (auto& r : blank) brow.push_back(r.data());
    GlyphParams t{20, 0, 50, 4, 4};
    EXPECT_FALSE(MakeGlyph(brow.data(), 10, 10, t, glyph, &h, &w));
}
