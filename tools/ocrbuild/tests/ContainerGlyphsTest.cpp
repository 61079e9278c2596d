// Painted container characters in the form the container reader gives the classifier.
#include <gtest/gtest.h>
#include <string>
#include "CharClassifier.h"
#include "ContainerGlyphs.h"
#include "OcrModelBuilder.h"
#include "TestModel.h"

namespace {

TEST(ContainerGlyphs, TheContainerFacesAreInstalledAndGiveBrightStrokesThirtyTwoRowsHigh) {
    const std::vector<std::string> fonts = ContainerFontFiles();
    ASSERT_EQ(2u, fonts.size());   // the build installs both; without them no container glyphs are trained
    GlyphRenderer r;
    ASSERT_TRUE(r.Load(fonts[0]));
    cv::RNG rng(3);
    for (bool stacked : {false, true})
        for (char ch : std::string("0HU7")) {
            const cv::Mat g = ContainerGlyph(r, ch, stacked, rng);
            ASSERT_FALSE(g.empty()) << ch;
            EXPECT_EQ(32, g.rows) << ch;
            EXPECT_GT(g.cols, 3) << ch;
            double lo = 0, hi = 0;
            cv::minMaxLoc(g, &lo, &hi);
            EXPECT_GT(hi, 200) << ch << stacked;   // strokes saturate
            EXPECT_LT(lo, 60) << ch << stacked;    // the ground between them stays dark
        }
    EXPECT_TRUE(ContainerGlyph(r, ' ', false, rng).empty());
}

TEST(ContainerGlyphs, AreReproducibleAndAModelOfThemReadsTheirKind) {
    const std::vector<std::string> fonts = ContainerFontFiles();
    OcrModelBuilder a, b;
    ASSERT_EQ(36 * 4 * static_cast<int>(fonts.size()), AddContainerGlyphs(a, fonts, 4, 17));
    AddContainerGlyphs(b, fonts, 4, 17);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (size_t i = 0; i < a.samples.size(); ++i) {
        EXPECT_EQ(a.samples[i].label, b.samples[i].label);
        EXPECT_EQ(0.0, cv::norm(a.samples[i].image, b.samples[i].image, cv::NORM_INF)) << i;
        EXPECT_EQ(ContainerGlyphs, a.samples[i].source);
    }
    // Built with every fifth image held back: the held-back characters are read.
    std::string error;
    ASSERT_TRUE(a.Build(&error)) << error;
    TempFolder dir;
    const std::string model = dir.path + "/ocr.dat";
    ASSERT_TRUE(a.Write(model));
    OcrHeldBackReport report;
    ASSERT_TRUE(a.HeldBack(model, &report));
    ASSERT_GT(report.tested[ContainerGlyphs], 0);
    EXPECT_GE(report.right[ContainerGlyphs] * 100 / report.tested[ContainerGlyphs], 80);
}

}  // namespace
