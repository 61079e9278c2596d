// Cutting a normalised candidate into character boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CodeSegmentation.h"

namespace {

CodeBox Box(int x, int y, int w, int h, int row = 0)
{
    CodeBox b;
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    b.aspect = 128 * w / h;
    b.row = row;
    return b;
}

std::vector<cv::Rect> Rects(const CodeBoxes& boxes)
{
    std::vector<cv::Rect> r;
    for (const CodeBox& b : boxes) r.emplace_back(b.x, b.y, b.w, b.h);
    return r;
}

TEST(CodeSegmentation, BoxesWiderThanOnePointSevenRunningAspectsAreHalved)
{
    struct Case {
        int w;          // height 32
        float aspect;   // running aspect
        size_t boxes;
    };
    // 64/32 = 200 % > 85 %; 27/32 = 84 % stays; with a running aspect of 120, 200 > 204 fails.
    const Case cases[] = {{64, 50, 2}, {27, 50, 1}, {28, 50, 2}, {64, 120, 1}};
    for (const Case& c : cases) {
        CodeBoxes boxes = {Box(10, 5, c.w, 32)};
        SplitWideBoxes(boxes, c.aspect);
        ASSERT_EQ(c.boxes, boxes.size()) << c.w << " " << c.aspect;
        if (c.boxes == 2) {
            EXPECT_EQ(cv::Rect(10, 5, c.w / 2, 32), Rects(boxes)[0]);
            EXPECT_EQ(cv::Rect(10 + c.w / 2, 5, c.w / 2, 32), Rects(boxes)[1]);
        }
    }
}

TEST(CodeSegmentation, PiecesInsideTheCharactersJoinWhenTogetherTheyMakeOne)
{
    // Characters 32 high; the upper and lower halves of a broken one join, a speck far off
    // does not, nor two pieces whose union is too wide.
    CodeBoxes boxes = {Box(10, 10, 16, 32), Box(70, 10, 16, 32)};
    CodeBoxes pieces = {Box(40, 10, 14, 15), Box(40, 27, 14, 15), Box(200, 10, 5, 5)};
    JoinPieces(boxes, pieces, 32, 50);
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(cv::Rect(40, 10, 14, 32), Rects(boxes)[2]);
    EXPECT_EQ(2u, pieces.size());

    CodeBoxes wide = {Box(10, 10, 16, 32), Box(90, 10, 16, 32)};
    CodeBoxes halves = {Box(30, 10, 25, 15), Box(30, 27, 25, 15)};   // 25/32 = 78 % > 60 %
    JoinPieces(wide, halves, 32, 50);
    EXPECT_EQ(2u, wide.size());
}

TEST(CodeSegmentation, TwoRowsWhenTheBoxesSpanMoreThanOnePointSevenHeights)
{
    CodeBoxes one = {Box(0, 10, 16, 32), Box(20, 14, 16, 32), Box(40, 18, 16, 32)};
    EXPECT_EQ(1, AssignRows(one));
    for (const CodeBox& b : one) EXPECT_EQ(0, b.row);

    CodeBoxes two = {Box(0, 10, 16, 32), Box(20, 10, 16, 32), Box(0, 52, 16, 32), Box(20, 52, 16, 32)};
    EXPECT_EQ(2, AssignRows(two));
    EXPECT_EQ(0, two[0].row);
    EXPECT_EQ(0, two[1].row);
    EXPECT_EQ(1, two[2].row);
    EXPECT_EQ(1, two[3].row);
}

TEST(CodeSegmentation, AContainedBoxGoesWhenLowAndOtherwiseItsOuterBoxGoes)
{
    struct Case {
        int innerHeight;   // inside a box 32 high
        cv::Rect kept;
    };
    // 24 <= 32 * 75 / 100: the inner box goes; 25 is more: the outer one goes.
    const Case cases[] = {{24, cv::Rect(10, 10, 20, 32)}, {25, cv::Rect(14, 12, 8, 25)}};
    for (const Case& c : cases) {
        for (bool innerFirst : {false, true}) {
            CodeBoxes boxes = {Box(10, 10, 20, 32), Box(14, 12, 8, c.innerHeight), Box(60, 10, 16, 32)};
            if (innerFirst) std::swap(boxes[0], boxes[1]);
            RemoveContained(boxes);
            ASSERT_EQ(2u, boxes.size()) << c.innerHeight << innerFirst;
            const std::vector<cv::Rect> r = Rects(boxes);
            EXPECT_EQ(c.kept, r[0]) << c.innerHeight << innerFirst;
            EXPECT_EQ(cv::Rect(60, 10, 16, 32), r[1]);
        }
    }
}

TEST(CodeSegmentation, AFrameRoundOneCharacterGivesWayToIt)
{
    // The check digit (32 high) in its painted box (46 high): the digit is the character,
    // whichever comes first; a box round two characters, the neighbours and a box equal to
    // another are left alone.
    for (bool digitFirst : {false, true}) {
        CodeBoxes boxes = {Box(100, 3, 30, 46), Box(107, 10, 16, 32), Box(60, 10, 16, 32)};
        if (digitFirst) std::swap(boxes[0], boxes[1]);
        RemoveFrames(boxes);
        std::vector<cv::Rect> r = Rects(boxes);
        std::sort(r.begin(), r.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
        EXPECT_EQ((std::vector<cv::Rect>{cv::Rect(60, 10, 16, 32), cv::Rect(107, 10, 16, 32)}), r) << digitFirst;
    }
    CodeBoxes two = {Box(10, 3, 40, 46), Box(13, 10, 16, 32), Box(31, 10, 16, 32)};
    RemoveFrames(two);
    EXPECT_EQ(3u, two.size());
    CodeBoxes twins = {Box(10, 10, 16, 32), Box(10, 10, 16, 32)};
    RemoveFrames(twins);
    EXPECT_EQ(2u, twins.size());
}

TEST(CodeSegmentation, OverlappingNeighboursInOneRowJoinAndTheJoinedBoxIsNotComparedAgain)
{
    CodeBoxes boxes = {Box(0, 10, 20, 32), Box(15, 12, 20, 30), Box(30, 10, 20, 32), Box(60, 10, 16, 32),
                       Box(70, 10, 16, 32, 1)};
    MergeOverlaps(boxes, false);
    const std::vector<cv::Rect> r = Rects(boxes);
    ASSERT_EQ(4u, r.size());
    EXPECT_EQ(cv::Rect(0, 10, 35, 32), r[0]);
    EXPECT_EQ(cv::Rect(30, 10, 20, 32), r[1]);   // overlaps the joined box, but is not compared
    EXPECT_EQ(cv::Rect(60, 10, 16, 32), r[2]);
    EXPECT_EQ(cv::Rect(70, 10, 16, 32), r[3]);   // the other row

    CodeBoxes stack = {Box(10, 0, 16, 32), Box(12, 30, 16, 32), Box(10, 80, 16, 32)};
    MergeOverlaps(stack, true);
    ASSERT_EQ(2u, stack.size());
    EXPECT_EQ(cv::Rect(10, 0, 18, 62), Rects(stack)[0]);
}

TEST(CodeSegmentation, NarrowNeighboursJoinWhenThatComesCloserToTheRunningAspect)
{
    struct Case {
        int gap;
        int w;       // each half, height 32
        size_t boxes;
    };
    // Halves of 8 (25 %) join into 20 (62 %), closer to 50; at a gap of 7 they do not; halves of
    // 13 (40 %, at least 0.8 * 50) are not narrow.
    const Case cases[] = {{4, 8, 1}, {6, 8, 1}, {7, 8, 2}, {4, 13, 2}};
    for (const Case& c : cases) {
        CodeBoxes boxes = {Box(10, 12, c.w, 30), Box(10 + c.w + c.gap, 10, c.w, 32)};
        JoinNarrowNeighbours(boxes, 50);
        ASSERT_EQ(c.boxes, boxes.size()) << c.gap << " " << c.w;
        if (c.boxes == 1) {
            EXPECT_EQ(cv::Rect(10, 10, 2 * c.w + c.gap, 32), Rects(boxes)[0]);
        }
    }
}

TEST(CodeSegmentation, CandidatesThatCannotBeNormalisedEndWithoutBoxes)
{
    CodeCandidate none;
    EXPECT_FALSE(SegmentHorizontal(none, 50));
    CodeCandidate flat;
    flat.enhanced = cv::Mat(40, 200, CV_8UC1, cv::Scalar(128));
    flat.detail = cv::Mat::zeros(40, 200, CV_8UC1);
    flat.binary = flat.detail.clone();
    flat.grey = flat.enhanced.clone();
    flat.charHeight = 0;   // no size to scale to
    EXPECT_FALSE(SegmentHorizontal(flat, 50));
    flat.charHeight = 30;  // a size, but no characters
    EXPECT_FALSE(SegmentHorizontal(flat, 50));
    EXPECT_TRUE(flat.normBoxes.empty());

    // Stacked: strokes as light as the ground give no levels to cut between.
    CodeCandidate level = flat;
    for (int i = 0; i < 10; ++i) {
        CodeBox b = Box(5, 4 * i, 10, 20);
        b.strokeEnhanced = b.groundEnhanced = 128;
        level.boxes.push_back(b);
    }
    EXPECT_FALSE(SegmentVertical(level));
    // A crop one row high under characters 40 high scales to no rows at all.
    CodeCandidate thin = level;
    thin.enhanced = cv::Mat(1, 200, CV_8UC1, cv::Scalar(128));
    for (CodeBox& b : thin.boxes) {
        b.h = 40;
        b.strokeEnhanced = 20;
    }
    EXPECT_FALSE(SegmentVertical(thin));
}

} // namespace
