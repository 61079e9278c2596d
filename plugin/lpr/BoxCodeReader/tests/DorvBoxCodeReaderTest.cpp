// The container code engine on rendered windows, read with a model of the windows' face.
#include <gtest/gtest.h>

#include <string>

#include "CodeFixtures.h"
#include "ContainerCodeCheck.h"
#include "DorvBoxCodeReader.h"

namespace {

// Renders container codes into images, runs the whole engine on them and compares the codes it
// reports. The fixture loads a character model that is built once per test program and sets the
// height limits before a window is processed. Process answers 0 for a window it could work on,
// whether or not a code was found, so the tests look at the result count as well. Results and the
// running aspect carry over from one call to the next, which is why loops over several windows
// clear the results first.
class BoxCodeEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(CodeModelPath().empty());
        ASSERT_EQ(0, engine.classifier.Load(CodeModelPath()));
        engine.minHeight = 16;
        engine.maxHeight = 40;
    }
    DorvBoxCodeReader engine;
};

TEST_F(BoxCodeEngine, CodesOnOneRowAndStackedAreRead)
{
    struct Case {
        const char* code;
        CodeLayout layout;
        int height;
    };
    // TGHU4000080 and MSKU1000090: a remainder of 10 written as 0.
    const Case cases[] = {{"CSQU3054383", CodeLayout::OneRow, 28}, {"TGHU4000080", CodeLayout::OneRow, 34},
                          {"CSQU3054383", CodeLayout::OneRow, 20}, {"CSQU3054383", CodeLayout::Vertical, 28},
                          {"MSKU1000090", CodeLayout::Vertical, 22}};
    // The height limits of 16 to 40 set in the fixture take in these character heights, 20 to 34.
    for (const Case& c : cases) {
        const BoxCodeWindow w = CodeWindow(c.code, c.layout, c.height);
        ASSERT_FALSE(w.image.empty());
        // Process appends, so without this the count of 1 below would fail from the second case
        // on.
        engine.ClearResults();
        ASSERT_EQ(0, engine.Process(w.image)) << c.code;
        ASSERT_EQ(1, engine.ResultCount()) << c.code << " " << CodeLayoutName(c.layout);
        const CodeCandidate& r = engine.results[0];
        EXPECT_EQ(c.code, r.code);
        // Eleven characters must average more than 40, so the sum has to exceed 440.
        EXPECT_GT(r.confidenceSum, 11 * 40);   // kept by the lane
        EXPECT_EQ(c.layout == CodeLayout::Vertical, r.vertical);
        // The region holds the code's characters.
        const cv::Rect region(r.x, r.y, r.w, r.h);
        // The intersection equals the drawn box only when that box lies wholly inside the region.
        EXPECT_EQ(w.box, w.box & region) << c.code << " " << region;
        EXPECT_NEAR(c.height, r.charHeight, 4);
    }
}

TEST_F(BoxCodeEngine, TheCheckDigitInItsPaintedBoxIsRead)
{
    struct Case {
        CodeLayout layout;
        int height;
    };
    // The painted frame is taller than the digit it surrounds, so each layout is tried at two
    // heights to see that the digit and not the frame is kept.
    const Case cases[] = {{CodeLayout::OneRow, 28}, {CodeLayout::OneRow, 22}, {CodeLayout::Vertical, 28},
                          {CodeLayout::Vertical, 22}};
    for (const Case& c : cases) {
        const BoxCodeWindow w = CodeWindow("CSQU3054383", c.layout, c.height, false, CodeFontFile(), true);
        ASSERT_FALSE(w.image.empty());
        engine.ClearResults();
        ASSERT_EQ(0, engine.Process(w.image));
        ASSERT_EQ(1, engine.ResultCount()) << CodeLayoutName(c.layout) << " " << c.height;
        EXPECT_EQ("CSQU3054383", engine.results[0].code) << CodeLayoutName(c.layout) << " " << c.height;
    }
}

TEST_F(BoxCodeEngine, AWideLetterHalvedByTheSplitIsReadWhole)
{
    // M and W of the wide face are wider than 1.7 times the starting running aspect of 50 %.
    for (const char* owner : {"MWMU", "WMSU"}) {
        std::string code = std::string(owner) + "305438";
        // The code has exactly the ten characters the check digit needs. WMSU305438 has the
        // weighted sum 6203, which leaves 10 when divided by 11 and is written as 0; MWMU305438
        // has 6190 and gets 8.
        code += static_cast<char>('0' + Iso6346CheckDigit(code) % 10);
        const BoxCodeWindow w = CodeWindow(code, CodeLayout::OneRow, 28, false, WideCodeFontFile());
        ASSERT_FALSE(w.image.empty());
        // The segmentation halves them.
        CodeCandidates found;
        ASSERT_TRUE(FindCodeCandidates(w.image, engine.minHeight, engine.maxHeight, found));
        int halves = 0;
        for (CodeCandidate& c : found) {
            // The same starting aspect of 50 is used as in the engine run below, so boxes wider
            // than 85 % of their height are halved here too.
            if (c.vertical || !SegmentHorizontal(c, 50)) continue;
            for (const CodeBox& b : c.normBoxes) halves += b.splitPair > 0 ? 1 : 0;
        }
        // Each halved letter gives two boxes with a pair number, so two wide letters make at least
        // 4.
        EXPECT_GE(halves, 4) << code;
        // The previous pass has moved the running aspect; a larger value would raise the splitting
        // limit and could leave the wide letters whole.
        engine.runningAspect = 50;
        engine.ClearResults();
        ASSERT_EQ(0, engine.Process(w.image));
        ASSERT_EQ(1, engine.ResultCount()) << code;
        EXPECT_EQ(code, engine.results[0].code);
    }
}

TEST_F(BoxCodeEngine, AWrongCheckDigitOrLightPaintGivesNoResult)
{
    // The last digit one off; light paint on a dark side is not read by the direct run.
    engine.Process(CodeWindow("CSQU3054384", CodeLayout::OneRow).image);
    engine.Process(CodeWindow("CSQU3054383", CodeLayout::OneRow, 28, true).image);
    // One count covers both windows, since nothing was cleared between them.
    EXPECT_EQ(0, engine.ResultCount());
}

TEST_F(BoxCodeEngine, ResultsStayUntilClearedAndTheRunningAspectFollowsTheCharacters)
{
    const cv::Mat window = CodeWindow("CSQU3054383", CodeLayout::OneRow).image;
    EXPECT_EQ(50.0f, engine.runningAspect);
    engine.Process(window);
    engine.Process(window);
    // The same window read twice counts twice: equal codes are not merged.
    EXPECT_EQ(2, engine.ResultCount());
    EXPECT_NE(50.0f, engine.runningAspect);
    engine.ClearResults();
    EXPECT_EQ(0, engine.ResultCount());
}

TEST_F(BoxCodeEngine, AnEmptyOrStrangeWindowIsRefused)
{
    EXPECT_EQ(-1, engine.Process(cv::Mat()));
    EXPECT_EQ(-1, engine.Process(cv::Mat(50, 50, CV_16UC1, cv::Scalar(0))));
    // An even grey window has a valid type but no characters, so it is processed without an error
    // and gives no result.
    EXPECT_EQ(0, engine.Process(cv::Mat(50, 50, CV_8UC1, cv::Scalar(90))));
    EXPECT_EQ(0, engine.ResultCount());
}

TEST_F(BoxCodeEngine, WithoutAModelNothingIsRead)
{
    // This reader is separate from the fixture's engine, whose model is already loaded.
    DorvBoxCodeReader blind;
    blind.minHeight = 16;
    blind.maxHeight = 40;
    EXPECT_EQ(0, blind.Process(CodeWindow("CSQU3054383", CodeLayout::OneRow).image));
    EXPECT_EQ(0, blind.ResultCount());
}

} // namespace
