// Finding container-code candidates in a grey window.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <opencv2/imgproc.hpp>

#include "CodeCandidates.h"
#include "ImageHelpers.h"

namespace {

// A box with only its geometry set. The aspect is 128 * w / h in integers, so 14 by 22 gives 1792
// / 22 = 81; h must not be 0.
CodeBox Box(int x, int y, int w, int h)
{
    CodeBox b;
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    b.aspect = 128 * w / h;
    return b;
}

TEST(CodeCandidates, SmoothingSizeIsTheOddMeanOfTheHeightLimits)
{
    // The mean 30 is even and becomes 31. For 20 and 41 the mean 30.5 is cut to 30 first, so the
    // result is the same; 17 is odd already and stays.
    EXPECT_EQ(31, SmoothingSize(20, 40));
    EXPECT_EQ(31, SmoothingSize(20, 41));
    EXPECT_EQ(17, SmoothingSize(16, 18));
}

TEST(CodeCandidates, EnhancementDarkensStrokesAndLightensTheGround)
{
    struct Case {
        int grey, detail, out;
    };
    // The expected values agree with grey + 15 - 3 * detail, held to 0..255: 100 + 15 - 15 = 100,
    // 100 + 15 - 0 = 115, 100 + 15 - 180 goes to 0, and 250 + 15 goes to 255.
    const Case cases[] = {{100, 5, 100}, {100, 0, 115}, {100, 60, 0}, {250, 0, 255}};
    for (const Case& c : cases) {
        cv::Mat g(1, 1, CV_8UC1, cv::Scalar(c.grey));
        // The grey image is changed in place, the detail image is only input.
        EnhanceStrokes(g, cv::Mat(1, 1, CV_8UC1, cv::Scalar(c.detail)));
        EXPECT_EQ(c.out, g.at<unsigned char>(0, 0)) << c.grey << " " << c.detail;
    }
}

TEST(CodeCandidates, RunsLongerThanTheCharacterHeightAreErasedInTheirOwnRowOnly)
{
    // Maximum character height 40: a run of 42 pixels goes (42 > 41), one of 41 stays.
    for (int run : {41, 42}) {
        cv::Mat binary = cv::Mat::zeros(5, 80, CV_8UC1);
        binary.row(2).colRange(10, 10 + run).setTo(255);
        // This short run touches the long one from the row above. Erasing by connected component
        // instead of by row would take it along.
        binary.row(1).colRange(10, 20).setTo(255);
        const cv::Mat clean = EraseLongRows(binary, 40, 0);
        EXPECT_EQ(run == 42 ? 0 : run, cv::countNonZero(clean.row(2))) << run;
        EXPECT_EQ(10, cv::countNonZero(clean.row(1))) << run;
    }
}

TEST(CodeCandidates, ComponentsKeepCharacterHeightsAndAspects)
{
    // Height 30: width 3 gives aspect code 12 (kept), width 46 gives 196 (dropped).
    cv::Mat binary = cv::Mat::zeros(60, 200, CV_8UC1);
    cv::rectangle(binary, cv::Rect(10, 10, 3, 30), cv::Scalar(255), cv::FILLED);
    cv::rectangle(binary, cv::Rect(40, 10, 46, 30), cv::Scalar(255), cv::FILLED);
    // This box and the next miss the limits 20..40 by one pixel each, at 19 and 41. Their aspect
    // codes, 67 and 62, are well inside the range, so the height alone drops them.
    cv::rectangle(binary, cv::Rect(100, 10, 10, 19), cv::Scalar(255), cv::FILLED);   // too low
    cv::rectangle(binary, cv::Rect(130, 5, 20, 41), cv::Scalar(255), cv::FILLED);    // too high
    const CodeBoxes comps = FindCodeComponents(binary, 20, 40);
    ASSERT_EQ(1u, comps.size());
    EXPECT_EQ(10, comps[0].x);
    EXPECT_EQ(12, comps[0].aspect);
}

TEST(CodeCandidates, ComponentsAreOpenCvsEightConnectedComponentsInTheSameOrder)
{
    // Noise of several densities (chains, diagonal touches, U shapes joined late, pixels on
    // every border) against OpenCV's own labelling, box for box and in its order.
    cv::RNG rng(7);
    // The generator has a fixed seed, so each run of the test sees the same noise.
    for (const int percent : {5, 30, 45, 55, 80}) {
        SCOPED_TRACE(percent);
        cv::Mat noise(37, 53, CV_8UC1);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 100);
        // The noise values are 0..99, so about percent of the pixels in a hundred fall below the
        // threshold and become 255.
        const cv::Mat binary = noise < percent;
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
        // Every component kept: heights 1..rows, any aspect the limits let through.
        CodeBoxes want;
        // Label 0 is the background in OpenCV's labelling, so the components start at 1.
        for (int i = 1; i < n; ++i) {
            const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
            // Both limits are inclusive. A line one pixel wide passes up to height 21 (128 / 21 =
            // 6) and is dropped from height 22 on (128 / 22 = 5).
            if (128 * w / h < 6 || 128 * w / h > 192) continue;
            want.push_back(Box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), w, h));
        }
        const CodeBoxes got = FindCodeComponents(binary, 1, binary.rows);
        // An ASSERT, as the loop below indexes both lists with one counter.
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(want[i].x, got[i].x);
            EXPECT_EQ(want[i].y, got[i].y);
            EXPECT_EQ(want[i].w, got[i].w);
            EXPECT_EQ(want[i].h, got[i].h);
        }
    }
}

TEST(CodeCandidates, VerticalClustersNeedNineToFourteenStackedCharacters)
{
    // ClusterVertically reports the stacks of 8 and 15 as well, with their true count. The range
    // in the test's name is not applied by this call.
    for (int n : {8, 9, 14, 15}) {
        CodeBoxes byY;
        // A step of 26 at height 22 leaves gaps of 4 pixels.
        for (int i = 0; i < n; ++i) byY.push_back(Box(50, 10 + 26 * i, 14, 22));
        const CodeClusters clusters = ClusterVertically(byY);
        ASSERT_EQ(1u, clusters.size()) << n;
        EXPECT_EQ(n, clusters[0].count);
        EXPECT_EQ(22, clusters[0].meanHeight);
    }
    // A component far below the stack starts a cluster of its own.
    CodeBoxes byY = {Box(50, 10, 14, 22), Box(50, 36, 14, 22), Box(50, 200, 14, 22)};
    // The third box starts 142 pixels below the end of the second (200 - 58), more than six
    // character heights.
    EXPECT_EQ(2u, ClusterVertically(byY).size());
}

TEST(CodeCandidates, ClustersOnOneLineMergeWhenTogetherTheyComeCloserToEleven)
{
    struct Case {
        int first, second;
        size_t clusters;
    };
    // 4 and 7 make exactly 11 and merge, in either order. 11 and 4 would make 15, further from 11
    // than the first cluster already is, so they stay apart.
    const Case cases[] = {{4, 7, 1}, {11, 4, 2}, {7, 4, 1}};
    for (const Case& c : cases) {
        CodeBoxes byX;
        int x = 10;
        for (int i = 0; i < c.first; ++i, x += 18) byX.push_back(Box(x, 20, 14, 24));
        // The loop has already stepped past the last box, so the free gap is 4 + 60 = 64 pixels,
        // below four heights of 24 = 96.
        x += 60;   // a wide gap between owner code and serial, still within four heights
        for (int i = 0; i < c.second; ++i, x += 18) byX.push_back(Box(x, 20, 14, 24));
        const std::vector<bool> kept = KeepNeighbours(byX);
        for (bool k : kept) EXPECT_TRUE(k);
        CodeClusters clusters = ClusterHorizontally(byX, kept);
        // Two clusters must exist in each case before merging, so that a single one afterwards can
        // only be the work of MergeClusters.
        ASSERT_EQ(2u, clusters.size()) << c.first << "+" << c.second;
        MergeClusters(clusters);
        EXPECT_EQ(c.clusters, clusters.size()) << c.first << "+" << c.second;
        if (c.clusters == 1) {
            EXPECT_EQ(c.first + c.second, clusters[0].count);
        }
    }
}

TEST(CodeCandidates, IsolatedComponentsAreDropped)
{
    CodeBoxes byX = {Box(10, 20, 14, 24), Box(28, 20, 14, 24), Box(300, 200, 14, 24)};
    // KeepNeighbours removes nothing; it returns one flag per box at the same index, and
    // ClusterHorizontally takes the boxes and flags together.
    const std::vector<bool> kept = KeepNeighbours(byX);
    EXPECT_TRUE(kept[0]);
    EXPECT_TRUE(kept[1]);
    EXPECT_FALSE(kept[2]);
}

TEST(CodeCandidates, OnlyTheBoxesOfTheCommonContrastStay)
{
    // Ten dark boxes (ground 200, stroke 50) and two faint ones (stroke 180).
    CodeCandidate c;
    c.enhanced = cv::Mat(60, 400, CV_8UC1, cv::Scalar(200));
    c.grey = c.enhanced.clone();
    c.binary = cv::Mat::zeros(60, 400, CV_8UC1);
    for (int i = 0; i < 12; ++i) {
        const cv::Rect r(10 + 30 * i, 15, 12, 24);
        // The faint boxes 3 and 8 stand at x = 10 + 90 = 100 and 10 + 240 = 250, the positions
        // checked below. Their contrast is 20 against 150 for the others.
        const int stroke = i == 3 || i == 8 ? 180 : 50;
        c.enhanced(r).setTo(stroke);
        c.grey(r).setTo(stroke);
        c.binary(r).setTo(255);
        c.boxes.push_back(Box(r.x, r.y, r.width, r.height));
    }
    SelectContrast(c);
    ASSERT_EQ(10u, c.boxes.size());
    for (const CodeBox& b : c.boxes) {
        EXPECT_NE(100, b.x);
        EXPECT_NE(250, b.x);
        // SelectContrast also records the grey levels in the boxes it keeps. Stroke and ground are
        // uniform here, so exact values can be expected.
        EXPECT_EQ(50, b.strokeEnhanced);
        EXPECT_EQ(200, b.groundEnhanced);
    }
}

TEST(CodeCandidates, StraighteningKeepsTheBoxesPixelsAndTurnsBySlope)
{
    struct Case {
        int rise;          // pixels the top edge climbs per 10 columns
        int charHeight;    // 24 / cos(slope as radians, in degrees), truncated
    };
    // A rise of 5 per 10 columns is the slope 0.5. Used directly as the angle it gives 24 /
    // cos(0.5) = 27.3, cut to 27; its arctangent would give 26.8 and so 26.
    const Case cases[] = {{0, 24}, {5, 27}};
    for (const Case& k : cases) {
        CodeCandidate c;
        c.charHeight = 24;
        c.binary = cv::Mat::zeros(200, 300, CV_8UC1);
        c.binary.at<unsigned char>(2, 2) = 255;   // outside every box
        for (int i = 0; i < 10; ++i) {
            const CodeBox b = Box(20 + 20 * i, 40 + k.rise * 2 * i, 12, 24);
            c.binary(cv::Rect(b.x, b.y, b.w, b.h)).setTo(255);
            c.boxes.push_back(b);
        }
        // The images are copied once the boxes are drawn, so they agree in size and content when
        // Straighten gets them.
        c.detail = c.binary.clone();
        c.enhanced = c.binary.clone();
        c.grey = c.binary.clone();
        Straighten(c);
        EXPECT_EQ(k.charHeight, c.charHeight) << k.rise;
        EXPECT_EQ(0, c.binary.at<unsigned char>(2, 2)) << k.rise;
        // Only the level case has an exact pixel count, 2880; turning the image resamples the
        // edges.
        if (k.rise == 0) {
            EXPECT_EQ(10 * 12 * 24, cv::countNonZero(c.binary));
        }
    }
}

// A grey window with text drawn dark on light, one character per step.
cv::Mat Window(const std::string& text, bool stacked)
{
    cv::Mat w(stacked ? 520 : 120, stacked ? 120 : 560, CV_8UC1, cv::Scalar(210));
    for (size_t i = 0; i < text.size(); ++i) {
        // putText takes the left end of the baseline. Drawing one character per call gives a fixed
        // step whatever the glyph's width. A row gets 30 extra pixels after the four letters; its
        // last character starts at x = 380 of 560, and the last stacked baseline is 460 of 520.
        const cv::Point at = stacked ? cv::Point(45, 40 + 42 * static_cast<int>(i))
                                     : cv::Point(30 + 32 * static_cast<int>(i) + (i >= 4 ? 30 : 0), 75);
        cv::putText(w, std::string(1, text[i]), at, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(30), 3, cv::LINE_AA);
    }
    return w;
}

TEST(CodeCandidates, ACodeOnOneRowAndAStackedCodeBecomeOneCandidateEach)
{
    // Layout 0 is a grey row, 1 a grey stack, 2 the row again as RGB.
    for (int layout = 0; layout < 3; ++layout) {
        const bool stacked = layout == 1;
        cv::Mat window = Window("CSQU3054383", stacked);
        if (layout == 2) cv::cvtColor(window, window, cv::COLOR_GRAY2RGB);   // a lane crop
        CodeCandidates found;
        ASSERT_TRUE(FindCodeCandidates(window, 16, 32, found));
        ASSERT_EQ(1u, found.size()) << stacked;
        const CodeCandidate& c = found[0];
        EXPECT_EQ(stacked, c.vertical);
        EXPECT_EQ(11u, c.boxes.size());
        EXPECT_FALSE(c.enhanced.empty());
        // The boxes index both images with the same coordinates, so the sizes must agree.
        EXPECT_EQ(c.enhanced.size(), c.binary.size());
    }
}

TEST(CodeCandidates, AWindowWithoutCodeGivesNothingAndBadInputIsRefused)
{
    CodeCandidates found;
    // Finding nothing is a success with an empty list; false is kept for images that cannot be
    // searched.
    EXPECT_TRUE(FindCodeCandidates(cv::Mat(100, 300, CV_8UC1, cv::Scalar(128)), 16, 32, found));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(FindCodeCandidates(cv::Mat(), 16, 32, found));
    EXPECT_FALSE(FindCodeCandidates(cv::Mat(10, 10, CV_16UC1, cv::Scalar(0)), 16, 32, found));
    EXPECT_FALSE(FindCodeCandidates(cv::Mat(10, 10, CV_8UC2, cv::Scalar(0)), 16, 32, found));
}

// A window of texture (a grid of character-sized blobs, or noise) gives no component past
// the bound, and nothing to read.
TEST(CodeCandidates, ComponentsAreBoundedPerWindow)
{
    // 20 rows of 60 make 1200 blobs and 40 rows make 2400. The blobs are 10 pixels apart in both
    // directions, so none join and the count is exact.
    for (int rows : {20, 40}) {
        cv::Mat binary(rows * 30 + 20, 60 * 20 + 20, CV_8UC1, cv::Scalar(0));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 60; ++c) binary(cv::Rect(10 + c * 20, 10 + r * 30, 10, 20)).setTo(255);
        const size_t drawn = static_cast<size_t>(rows) * 60;
        const CodeBoxes comps = FindCodeComponents(binary, 16, 32);
        // Past kMaxCodeComponents the result is empty, not the first components up to the bound.
        EXPECT_EQ(drawn <= kMaxCodeComponents ? drawn : 0u, comps.size()) << drawn << " blobs";
    }
    cv::Mat noise(1080, 1920, CV_8UC1);
    cv::RNG rng(5);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    CodeCandidates found;
    // A full window of noise must still return true: too much texture counts as no code, not as an
    // error.
    EXPECT_TRUE(FindCodeCandidates(noise, 16, 48, found));
    EXPECT_TRUE(found.empty());
}

} // namespace
