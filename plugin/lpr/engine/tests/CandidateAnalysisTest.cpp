/*
 * Runs the refining, aspect and scaling steps on hand-built candidates, so no image file or model
 * is needed. Box makes one component, and Squares draws crops whose pixels match the component
 * list or differ from it by a chosen amount. The steps change the candidate in place, so the tests
 * read both the return code and the altered fields. The engine passed along carries the profile,
 * which decides some rejections and the target character height.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include "CandidateAnalysis.h"
#include "DorvLPR.h"

namespace {

// An area of 0 stands for the full box, w * h. The aspect is in whole thousandths, 10 x 20 giving
// 500, and a height of 0 yields 0 instead of a division by zero.
ComponenteConnessa Box(int x, int y, int w, int h, int area = 0) {
    ComponenteConnessa c;
    c.x = x; c.y = y; c.w = w; c.h = h;
    c.aspect = h ? w * 1000 / h : 0;
    c.area = area ? area : w * h;
    return c;
}

// Four 20 x 20 squares on a 200 x 60 crop; darkness 50 inside them unless told.
CandidatoTarga Squares(std::vector<int> areas = {400, 400, 400, 400}, std::vector<int> dark = {50, 50, 50, 50}) {
    // The length of areas sets how many squares are drawn; its values only fill the area field.
    // Each square has 400 set pixels regardless, which lets a test make the two disagree.
    CandidatoTarga c;
    c.w = 200; c.h = 60;
    c.binaryCrop = cv::Mat(60, 200, CV_8UC1, cv::Scalar(0));
    c.darknessCrop = cv::Mat(60, 200, CV_8UC1, cv::Scalar(0));
    for (size_t i = 0; i < areas.size(); i++) {
        // Left edges run 10, 50, 90, 130, 170, so five squares fit in 200 columns; a sixth would
        // start at 210, outside the crop.
        cv::Rect r(10 + 40 * (int)i, 10, 20, 20);
        c.binaryCrop(r).setTo(255);
        c.darknessCrop(r).setTo(i < dark.size() ? dark[i] : 50);
        c.comps.push_back(Box(r.x, r.y, r.width, r.height, areas[i]));
    }
    return c;
}

}  // namespace

TEST(RefineComponents, RejectionsByCountShapeAndFill) {
    DorvLPR mt, st(LprProfile::SingleThreaded());
    CandidatoTarga many, few;
    for (int i = 0; i < 15; i++) many.comps.push_back(Box(i * 10, 0, 5, 10));
    for (int i = 0; i < 3; i++) few.comps.push_back(Box(i * 10, 0, 5, 10));
    EXPECT_EQ(RefineComponents(many, mt), -2);
    EXPECT_TRUE(many.comps.empty());
    EXPECT_EQ(RefineComponents(few, mt), -2);

    // Three of five components wider than 1.5 times their height: 60 % odd.
    CandidatoTarga wide = Squares({400, 400, 400, 400, 400});
    for (int i = 0; i < 3; i++) { wide.comps[i].w = 32; wide.comps[i].h = 20; }
    // Copied before the first call, because refining changes the candidate it is given.
    CandidatoTarga wideSt = wide;
    EXPECT_EQ(RefineComponents(wide, mt), -3);
    EXPECT_NE(RefineComponents(wideSt, st), -3);

    CandidatoTarga solid = Squares();
    solid.binaryCrop.setTo(255);
    CandidatoTarga solidSt = solid;
    EXPECT_EQ(RefineComponents(solid, mt), -4);
    EXPECT_NE(RefineComponents(solidSt, st), -4);
}

TEST(RefineComponents, PixelCountAgainstContourArea) {
    // Each square has 400 set pixels (with the crop cut one short at no edge here).
    struct Case { int area; bool kept; } cases[] = {
        {400, true},
        {133, false},   // ratio 300 but difference 267 > 100 and ratio >= 200
        {250, true},    // ratio 160 < 200
        {150, false},   // ratio 266, difference 250
    };
    for (const Case& k : cases) {
        CandidatoTarga c = Squares({k.area, 400, 400, 400, 400});
        DorvLPR e;
        ASSERT_EQ(RefineComponents(c, e), 1);
        EXPECT_EQ(c.comps.size(), k.kept ? 5u : 4u) << k.area;
    }
    // 150 pixels: ratio 300 with a difference of 100 is kept, ratio 306 is not.
    struct Small { int area; bool kept; } smalls[] = {{50, true}, {49, false}};
    for (const Small& k : smalls) {
        CandidatoTarga c = Squares({400, 400, 400, 400});
        // 150 pixels, clear of the squares, which end at row 30.
        cv::Rect r(170, 35, 15, 10);
        c.binaryCrop(r).setTo(255);
        // The same darkness as the squares, so contrast cannot be what drops this component.
        c.darknessCrop(r).setTo(50);
        c.comps.push_back(Box(r.x, r.y, r.width, r.height, k.area));
        DorvLPR e;
        ASSERT_EQ(RefineComponents(c, e), 1);
        EXPECT_EQ(c.comps.size(), k.kept ? 5u : 4u) << k.area;
    }
}

TEST(RefineComponents, ContrastGroupsAndNewBox) {
    // The other squares have darkness 20: a difference of 10 stays in the group, 11 leaves it.
    struct Case { int last; size_t kept; } cases[] = {{30, 4u}, {31, 3u}};
    for (const Case& k : cases) {
        CandidatoTarga c = Squares({400, 400, 400, 400}, {20, 20, 20, k.last});
        c.x = 100; c.y = 50;
        DorvLPR e;
        ASSERT_EQ(RefineComponents(c, e), 1);
        ASSERT_EQ(c.comps.size(), k.kept);
        EXPECT_EQ(c.comps[0].contrast, 20);
        // avgH 20: 30 either side, 10 above and below.
        EXPECT_EQ(c.meanCharHeight, 20);
        EXPECT_EQ(c.x, 100 + 10 - 30);
        EXPECT_EQ(c.y, 50 + 10 - 10);
        // Components are relative to the box, so they shift with it: 80 + 30 is still column 110,
        // as 100 + 10 was.
        EXPECT_EQ(c.comps[0].x, 30);
        EXPECT_EQ(c.comps[0].y, 10);
    }
}

// 506 is (500 + 500 + 520) / 3 cut to an integer; the 900 of the fourth character stays out.
// Characters of height 0 give the same 1000 as an empty list.
TEST(DominantAspect, Table) {
    struct Case { std::vector<std::pair<int, int>> wh; int ff; } cases[] = {
        {{}, 1000},
        {{{10, 20}, {10, 20}, {52, 100}, {18, 20}}, 506},
        {{{40, 20}}, 500},      // 2000: above 1000
        {{{4, 20}}, 500},       // 200: below 250
        {{{5, 0}, {5, 0}}, 1000},
    };
    for (const Case& k : cases) {
        CandidatoTarga c;
        for (auto& p : k.wh) c.chars.push_back(Box(0, 0, p.first, p.second));
        EXPECT_EQ(DominantAspect(c), k.ff);
        EXPECT_EQ(c.formFactor, k.ff);
    }
}

TEST(Segment, ScalesToTheEditionsCharacterHeight) {
    struct Case { LprProfile profile; int h; int mch; } cases[] = {
        {LprProfile::MultiThreaded(), 25, 31},   // 32 / 25 = 1.28 in single precision
        {LprProfile::SingleThreaded(), 25, 36},
        {LprProfile::MultiThreaded(), 32, 32},
    };
    for (const Case& k : cases) {
        DorvLPR e(k.profile);
        CandidatoTarga c = Squares();
        c.enhancedCrop = cv::Mat(60, 200, CV_8UC1, cv::Scalar(200));
        c.meanCharHeight = k.h;
        EXPECT_EQ(Segment(c, e), 0);
        EXPECT_EQ(c.meanCharHeight, k.mch);
        // The height before scaling survives here, while meanCharHeight takes the scaled one.
        EXPECT_EQ(c.charHeight, k.h);
    }
    DorvLPR e;
    CandidatoTarga low = Squares();
    low.meanCharHeight = 9;
    EXPECT_EQ(Segment(low, e), 1);
    EXPECT_TRUE(low.comps.empty());
}
