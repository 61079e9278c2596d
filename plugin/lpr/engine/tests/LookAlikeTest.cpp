/*
 * Checks the shape tests that tell look-alike letters apart. WithGlyph puts one rendered letter
 * into a candidate's normDarkness and hands back its box, and each shape test answers with a
 * number for the letter it sees there.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include "CandidateAnalysis.h"
#include "RenderText.h"

namespace {

// A candidate whose darkness image holds one rendered glyph, bright on dark, and the glyph's box.
CandidatoTarga WithGlyph(char ch, ComponenteConnessa* box, int font = cv::FONT_HERSHEY_SIMPLEX) {
    cv::Mat g = RenderGlyph(ch, font, 4, 32);
    CandidatoTarga c;
    c.normDarkness = cv::Mat(g.rows + 20, g.cols + 20, CV_8UC1, cv::Scalar(0));
    g.copyTo(c.normDarkness(cv::Rect(10, 10, g.cols, g.rows)));
    // The box lies one pixel inside the pasted glyph image on every side: it starts at 11 instead
    // of 10 and is 2 smaller each way.
    box->x = 11; box->y = 11; box->w = g.cols - 2; box->h = g.rows - 2;
    return c;
}

}  // namespace

TEST(LookAlikeTests, ShapesDecideBetweenLookAlikes) {
    struct Case { char ch; int (*test)(const CandidatoTarga&, const ComponenteConnessa&); int expected; } cases[] = {
        {'D', TestRoundLetter, 1},
        {'O', TestRoundLetter, 2},
        {'Q', TestRoundLetter, 3},
        {'C', TestCG, 1},
        {'G', TestCG, 2},
        {'V', TestVY, 1},
        {'Y', TestVY, 2},
    };
    for (const Case& k : cases) {
        ComponenteConnessa box;
        CandidatoTarga c = WithGlyph(k.ch, &box);
        EXPECT_EQ(k.test(c, box), k.expected) << k.ch;
    }
}

TEST(LookAlikeTests, PiecesThatCannotBeCutTellNothing) {
    CandidatoTarga c;
    c.normDarkness = cv::Mat(40, 40, CV_8UC1, cv::Scalar(0));
    ComponenteConnessa outside;
    // The box starts at 50 in an image of 40 x 40, so no pixel lies under it and the answer is 0,
    // undecided.
    outside.x = 50; outside.y = 50; outside.w = 10; outside.h = 20;
    EXPECT_EQ(TestRoundLetter(c, outside), 0);
    EXPECT_EQ(TestCG(c, outside), 0);
    EXPECT_EQ(TestVY(c, outside), 0);
}
