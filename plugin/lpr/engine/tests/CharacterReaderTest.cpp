#include <gtest/gtest.h>
#include "CandidateAnalysis.h"
#include "DorvLPR.h"
#include "TinyModel.h"

namespace {

// Every window of a uniform 200 image projects to (200, 0): distance 3025 from a prototype at
// (255, 0). With A = 0 the confidence is 12 for B = 682, 60 for B = 1117 and 98 for B = 100000.
void LoadOne(DorvLPR& e, char label, int B) {
    TinyModel m;
    m.protos = {{255, 0}, {0, 0}};
    m.labels = std::string(1, label) + "#";
    m.stats = {{(unsigned char)label, {0, B}}, {'#', {0, 1}}};
    ASSERT_EQ(LoadModel(e.classifier, m.Bytes()), 0);
}

CandidatoTarga OneCharacter(int w, int h, float meanGrey = 100.0f, double charGrey = 100.0) {
    CandidatoTarga c;
    c.normDarkness = cv::Mat(h + 20, w + 20, CV_8UC1, cv::Scalar(200));
    ComponenteConnessa ch;
    ch.x = 10; ch.y = 10; ch.w = w; ch.h = h;
    ch.meanGrey = meanGrey;
    c.chars.push_back(ch);
    c.charGrey = charGrey;
    c.formFactor = 500;
    return c;
}

}  // namespace

TEST(ReadCharacters, ThresholdsPenaltiesAndCodes) {
    struct Case { char label; int B; int w, h; float meanGrey; const char* text; int sum; } cases[] = {
        {'m', 682, 16, 32, 100, "M", 12},     // 12 passes the low threshold of m
        {'n', 682, 16, 32, 100, "", 0},       // 12 does not pass 30
        {'a', 100000, 16, 9, 100, "", 0},     // 9 pixels high: skipped
        {'a', 100000, 16, 10, 100, "A", 98},  // 10 pixels high: read
        {'b', 1117, 16, 32, 120, "", 0},      // 20 brighter: 60 - 40 = 20 < 30
        {'a', 1117, 16, 32, 120, "A", 60},    // A is never penalised
        {'4', 1117, 16, 32, 120, "4", 60},
        {'B', 100000, 16, 32, 100, "-", 98},  // an upper-case classifier label is no letter code
    };
    for (const Case& k : cases) {
        DorvLPR e;
        LoadOne(e, k.label, k.B);
        CandidatoTarga c = OneCharacter(k.w, k.h, k.meanGrey);
        EXPECT_EQ(ReadCharacters(e, c), 0);
        EXPECT_EQ(c.text, k.text) << k.label << " " << k.B;
        EXPECT_EQ(c.confidenceSum, k.sum) << k.label << " " << k.B;
        EXPECT_EQ(c.reads.size(), c.text.length());
    }
}

TEST(ReadCharacters, ConfidentReadsAdaptTheExpectedWidth) {
    DorvLPR e;
    LoadOne(e, 'a', 100000);
    CandidatoTarga c = OneCharacter(16, 32);
    ReadCharacters(e, c);
    EXPECT_FLOAT_EQ(e.widthPercent, 0.5f + 0.99f * 50.0f);
    EXPECT_EQ(e.classifier.widening, 50);
    CandidatoTarga square = OneCharacter(32, 32);
    square.formFactor = 600;
    ReadCharacters(e, square);
    EXPECT_FLOAT_EQ(e.widthPercent, 1.0f + 0.99f * 60.0f);
    EXPECT_EQ(e.classifier.widening, 60);
}

TEST(ReadCharacters, NoModelNoText) {
    DorvLPR e;
    CandidatoTarga c = OneCharacter(16, 32);
    EXPECT_EQ(ReadCharacters(e, c), 0);
    EXPECT_TRUE(c.text.empty());
    EXPECT_TRUE(c.reads.empty());
}
