/*
 * Checks the glyph renderer from the font file up to a trained model: the geometry of a drawn
 * line, the refusal of files that are not fonts, the repeatability of degraded glyphs, and models
 * built from them. The model tests add rendered glyphs to a builder, build, write to a temporary
 * folder, and then either classify new crops with the file or compare its bytes with a second
 * build. Every random step takes a fixed seed, so a failure can be repeated. The tests depend on
 * the plate faces being installed.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include "CharClassifier.h"
#include "GlyphRenderer.h"
#include "OcrModelBuilder.h"

namespace {

// Owns a fresh folder under /tmp and deletes it with its contents when the test leaves its scope,
// also when an ASSERT returns early. It must not be copied, since each copy would delete the same
// folder. If mkdtemp fails, path is empty and the destructor does nothing.
struct TempDir {
    std::string path;
    TempDir() {
        // A writable array and not a string literal, because mkdtemp overwrites the six X
        // characters in place.
        char dir[] = "/tmp/dorv_glyph_XXXXXX";
        path = mkdtemp(dir) ? dir : "";
    }
    ~TempDir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Passes the image as a table of row pointers into ink, so no pixels are copied and ink must stay
// alive during the call. Only the first alternative is used; with no alternative the result is
// '?', which equals no label and so counts as a misread.
char Classify(CharClassifier& cls, const cv::Mat& ink) {
    std::vector<const unsigned char*> rows;
    for (int y = 0; y < ink.rows; y++) rows.push_back(ink.ptr<unsigned char>(y));
    OcrAlternative a[10];
    return cls.Classify(rows.data(), ink.rows, ink.cols, a, nullptr, 10, 10) > 0 ? (char)a[0].ch : '?';
}

}  // namespace

// The build installs these faces (scripts/install-deps.sh); without them the model loses its
// rendered training images, so their absence is a failure, not a skip.
TEST(GlyphRenderer, PlateFacesAreInstalledAndDrawAtTheirCapHeight) {
    std::vector<std::string> fonts = PlateFontFiles();
    ASSERT_GE(fonts.size(), 12u);
    GlyphRenderer r;
    for (const std::string& f : fonts) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(r.Load(f));
        for (int cap : {16, 40}) {
            std::vector<cv::Rect> boxes;
            cv::Mat line = r.RenderLine("H0 7", cap, 30, 210, 4, &boxes);
            ASSERT_EQ(boxes.size(), 4u);
            EXPECT_NEAR(boxes[0].height, cap, 2);  // the cap height is measured on the 0, which overshoots a little
            EXPECT_NEAR(boxes[1].height, cap, 1);
            EXPECT_EQ(boxes[2].area(), 0);         // a blank has no ink
            // The boxes run in text order, H, 0, blank, 7. The blank has an empty box, so the 0 is
            // compared with the 7 directly.
            EXPECT_LT(boxes[0].br().x, boxes[1].x);
            EXPECT_LT(boxes[1].br().x, boxes[3].x);
            // Ink where the H's stem is, ground in the margin.
            EXPECT_LT(line.at<unsigned char>(boxes[0].y + boxes[0].height / 2, boxes[0].x + 1), 90);
            EXPECT_EQ(line.at<unsigned char>(1, 1), 210);
        }
    }
}

TEST(GlyphRenderer, RefusesWhatIsNotAFont) {
    TempDir dir;
    std::string junk = dir.path + "/junk.ttf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(junk) << "not a font at all";
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {{"missing file", dir.path + "/none.ttf"}, {"not a font", junk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlyphRenderer r;
        EXPECT_FALSE(r.Load(c.file));
        // After a refused Load the renderer must still be callable and give an empty mask.
        EXPECT_TRUE(r.RenderMask("A", 30, 2, nullptr).empty());
    }
}

TEST(GlyphRenderer, DegradedGlyphsAreReproducibleFromTheirSeed) {
    std::vector<std::string> fonts = PlateFontFiles();
    ASSERT_FALSE(fonts.empty());
    GlyphRenderer r;
    ASSERT_TRUE(r.Load(fonts[0]));
    GlyphDegradation d;
    // Each call starts its own generator, so a and b see the same random sequence. The three
    // characters share that generator, so a change in how many numbers one glyph draws also alters
    // the glyphs after it.
    auto draw = [&](uint64_t seed) {
        cv::RNG rng(seed);
        std::vector<cv::Mat> out;
        for (char ch : std::string("A8K"))
            out.push_back(DegradedGlyph(r, ch, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", d, rng, 32));
        return out;
    };
    std::vector<cv::Mat> a = draw(7), b = draw(7), c = draw(8);
    for (size_t i = 0; i < a.size(); i++) {
        ASSERT_FALSE(a[i].empty());
        EXPECT_EQ(a[i].rows, 32);
        EXPECT_EQ(a[i].type(), CV_8UC1);
        // Has to be an ASSERT: cv::norm throws on images of different sizes. The check against c
        // compares the sizes first for the same reason.
        ASSERT_EQ(a[i].size(), b[i].size());
        EXPECT_EQ(cv::norm(a[i], b[i], cv::NORM_INF), 0.0);
        EXPECT_TRUE(a[i].size() != c[i].size() || cv::norm(a[i], c[i], cv::NORM_INF) > 0.0);
    }
}

// A model trained on the rendered glyphs of all faces but one reads that face's characters.
TEST(GlyphRenderer, ModelFromRenderedFacesReadsAFaceItNeverSaw) {
    std::vector<std::string> fonts = PlateFontFiles();
    ASSERT_GE(fonts.size(), 4u);
    // A narrow face; its bold sibling and the other faces are the training set.
    auto it = std::find_if(fonts.begin(), fonts.end(),
                           [](const std::string& f) { return f.find("LiberationSansNarrow-Regular") != std::string::npos; });
    ASSERT_NE(it, fonts.end());
    // Copied before the erase, which invalidates the iterator.
    std::string unseen = *it;
    fonts.erase(it);
    OcrBuildParams p;
    p.prototypesPerClass = 16;
    OcrModelBuilder b(p);
    ASSERT_GT(AddRenderedGlyphs(b, fonts, 6, 11), 0);
    std::string error;
    ASSERT_TRUE(b.Build(&error)) << error;
    TempDir dir;
    std::string model = dir.path + "/ocr.dat";
    ASSERT_TRUE(b.Write(model));
    CharClassifier cls;
    ASSERT_EQ(cls.Load(fopen(model.c_str(), "rb")), 0);
    // The classifier is set to the widening of the parameters the model was built with, as it is
    // used here directly and not through the builder.
    cls.widening = p.widen;

    GlyphRenderer r;
    ASSERT_TRUE(r.Load(unseen));
    GlyphDegradation mild;
    mild.maxBlur = 0.6;
    mild.maxNoise = 3;
    mild.neighbourChance = 0;
    cv::RNG rng(99);
    // Pairs that plates themselves tell apart only by their place (0/O, 1/I) count as read.
    auto same = [](char want, char got) {
        auto fold = [](char c) { return c == 'o' ? '0' : c == 'i' ? '1' : c; };
        return fold(want) == fold(got);
    };
    int tested = 0, right = 0;
    for (char ch : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        for (int k = 0; k < 3; k++) {
            cv::Mat crop = DegradedGlyph(r, ch, "", mild, rng, 32);
            ASSERT_FALSE(crop.empty());
            tested++;
            right += same(OcrModelBuilder::NormaliseLabel(ch), Classify(cls, OcrModelBuilder::InkFromPhoto(crop)));
        }
    // 36 characters with 3 crops each make 108 tests. The division drops the fraction, so 92 right
    // gives 85 and passes, while 91 gives 84 and fails.
    EXPECT_GE(right * 100 / tested, 85) << right << " of " << tested;
}

// Compares whole files, so anything in the format that varied between runs, such as a time or an
// unordered traversal, would fail here.
TEST(GlyphRenderer, TheSameSeedBuildsTheSameModelFile) {
    std::vector<std::string> fonts = PlateFontFiles();
    ASSERT_GE(fonts.size(), 2u);
    fonts.resize(2);
    TempDir dir;
    std::string files[2];
    for (int i = 0; i < 2; i++) {
        OcrModelBuilder b;
        AddRenderedGlyphs(b, fonts, 3, 5);
        std::string error;
        ASSERT_TRUE(b.Build(&error)) << error;
        files[i] = dir.path + "/ocr" + std::to_string(i) + ".dat";
        ASSERT_TRUE(b.Write(files[i]));
    }
    std::string a = ReadAll(files[0]);
    // Without this, two unreadable or empty files would compare as equal.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == ReadAll(files[1]));
}
