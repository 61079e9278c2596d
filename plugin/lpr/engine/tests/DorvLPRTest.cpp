/*
 * Exercises the plate finding engine on drawn and rendered pictures, partly through ProcessImage
 * and partly stage by stage. FindCandidates keeps the order of the stages: Preprocess fills
 * binaryImage, long rows are erased from it, FindComponents fills components and GroupComponents
 * turns them into candidates. Static steps such as SearchComponents, MeasureDensity and
 * DensityLimit are checked alone on hand-made input.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include "DorvLPR.h"
#include "ImageHelpers.h"
#include "RenderText.h"

namespace {

// Runs the frame stages up to the candidate list.
void FindCandidates(DorvLPR& e, const cv::Mat& img) {
    // Heights come first because the run limit below is derived from maxCharHeight: 40 gives 2 *
    // 40 / 3 = 26 pixels.
    e.NormaliseHeights();
    // A fatal assertion leaves only this helper; the calling test goes on and checks whatever
    // candidates it then finds.
    ASSERT_EQ(e.Preprocess(img), 0);
    cv::Mat lineFree = EraseLongRows(e.binaryImage, 2 * e.maxCharHeight / 3);
    e.FindComponents(lineFree);
    e.GroupComponents(e.components);
}

}  // namespace

// For {5, 8} the minimum rises to 10, and 8, now below it, becomes 10 + 10 = 20. {12, 11} gives 12
// + 10 = 22, while equal limits such as 15 and 15 stay.
TEST(DorvLPR, HeightLimitsAreCorrectedAndKept) {
    struct Case { int minH, maxH, expMin, expMax; } cases[] = {
        {5, 8, 10, 20}, {12, 11, 12, 22}, {10, 40, 10, 40}, {15, 15, 15, 15}};
    for (const Case& c : cases) {
        DorvLPR e;
        e.minCharHeight = c.minH;
        e.maxCharHeight = c.maxH;
        cv::Mat blank(60, 80, CV_8UC1, cv::Scalar(128));
        EXPECT_EQ(e.ProcessImage(&blank), 0);
        EXPECT_EQ(e.ResultCount(), 0);
        EXPECT_EQ(e.minCharHeight, c.expMin);
        EXPECT_EQ(e.maxCharHeight, c.expMax);
        EXPECT_EQ(e.ProcessImage(&blank), 0);
        EXPECT_EQ(e.minCharHeight, c.expMin);
    }
}

TEST(DorvLPR, RefusesNoImage) {
    DorvLPR e;
    EXPECT_EQ(e.ProcessImage(nullptr), -1);
    cv::Mat empty;
    EXPECT_EQ(e.ProcessImage(&empty), -1);
}

TEST(DorvLPR, BandsLeaveTheRightRemainderUnsearched) {
    // 21 columns: bands of 5 at 0, 5, 10 and 15; column 20 is never searched.
    cv::Mat img(30, 21, CV_8UC1, cv::Scalar(0));
    cv::line(img, cv::Point(2, 5), cv::Point(2, 19), cv::Scalar(255));
    cv::line(img, cv::Point(12, 5), cv::Point(12, 19), cv::Scalar(255));
    cv::line(img, cv::Point(20, 5), cv::Point(20, 19), cv::Scalar(255));
    DorvLPR mt;
    mt.FindComponents(img);
    ASSERT_EQ(mt.components.size(), 2u);
    EXPECT_EQ(mt.components[0].x, 2);
    // This stroke is column 2 of the band that starts at 10; x is reported in the coordinates of
    // the whole image.
    EXPECT_EQ(mt.components[1].x, 12);
    EXPECT_EQ(mt.components[1].h, 15);
    // The single-threaded profile searches the full width, so the stroke in column 20 counts too.
    DorvLPR st(LprProfile::SingleThreaded());
    st.FindComponents(img);
    EXPECT_EQ(st.components.size(), 3u);

    // 7 / 4 gives bands of one column, and the stroke in column 0 yields nothing there. The empty
    // list also shows that FindComponents drops the components of the earlier call.
    cv::Mat narrow(30, 7, CV_8UC1, cv::Scalar(0));
    cv::line(narrow, cv::Point(0, 5), cv::Point(0, 19), cv::Scalar(255));
    mt.FindComponents(narrow);
    EXPECT_TRUE(mt.components.empty());
}

TEST(DorvLPR, ComponentFilterBounds) {
    struct Case { int w, h; bool kept; } cases[] = {
        {2000, 1000, true},   // exactly the largest height and 2000 per mille
        {2001, 1000, false},
        {10, 999, true},
        {5, 1000, false},     // 5 per mille, below the minimum aspect 6
        {10, 1001, false},
        {10, 9, false},
    };
    for (const Case& c : cases) {
        cv::Mat img(c.h + 4, c.w + 4, CV_8UC1, cv::Scalar(0));
        cv::rectangle(img, cv::Rect(2, 2, c.w, c.h), cv::Scalar(255), -1);
        ArrayComp out;
        // After the image come the smallest and largest height, the smallest aspect in per mille
        // and an offset added to x: drawn at 2, reported at 2 + 7 = 9.
        DorvLPR::SearchComponents(img, 10, 1000, 6, 7, out);
        ASSERT_EQ(out.size(), c.kept ? 1u : 0u) << c.w << "x" << c.h;
        if (c.kept) {
            EXPECT_EQ(out[0].x, 9);
            EXPECT_EQ(out[0].aspect, c.w * 1000 / c.h);
            // The area is that of the outline through the outer pixel centres, so each side counts
            // one less: 10 x 999 gives 9 * 998 = 8982.
            EXPECT_EQ(out[0].area, (c.w - 1) * (c.h - 1));
        }
    }
}

TEST(DorvLPR, FiveDigitsMakeOneCandidate) {
    for (bool threaded : {true, false}) {
        DorvLPR e(threaded ? LprProfile::MultiThreaded() : LprProfile::SingleThreaded());
        e.minCharHeight = 20;
        e.maxCharHeight = 40;
        TextStyle st;
        cv::Mat img = RenderText("12345", 320, 120, st);
        FindCandidates(e, img);
        ASSERT_EQ(e.candidates.size(), 1u) << threaded;
        const CandidatoTarga& c = *e.candidates[0];
        EXPECT_GE((int)c.comps.size(), 5);
        EXPECT_EQ(c.formFactor, 500);
        EXPECT_LT(c.transitionDensity, 450);
        EXPECT_NEAR(c.meanCharHeight, 30, 3);
        EXPECT_FALSE(c.binaryCrop.empty());
        EXPECT_EQ(c.binaryCrop.cols, c.w);
        // c refers to an entry of the candidate list, so the results are cleared only after the
        // last check on it.
        e.ClearResults();
        e.ReleaseFrame();
    }
}

TEST(DorvLPR, BarUnderTheDigitsIsErased) {
    DorvLPR e(LprProfile::SingleThreaded());
    e.minCharHeight = 20;
    e.maxCharHeight = 40;
    TextStyle st;
    st.thickness = 2;
    cv::Mat img = RenderText("12345", 320, 120, st);
    // The digits' feet lie on row 74 ((120 + 30) / 2 - 1): a 3-pixel bar right under them.
    cv::Mat plain = img.clone();
    cv::rectangle(img, cv::Point(20, 75), cv::Point(300, 77), cv::Scalar(st.ink), -1);
    FindCandidates(e, img);
    ASSERT_EQ(e.candidates.size(), 1u);
    ArrayComp withBar = e.components;
    e.ClearResults();
    DorvLPR ref(LprProfile::SingleThreaded());
    ref.minCharHeight = 20;
    ref.maxCharHeight = 40;
    FindCandidates(ref, plain);
    ASSERT_EQ(withBar.size(), ref.components.size());
    // Sorting both lists by x pairs each digit with its counterpart, whatever order the search
    // returned.
    auto byX = [](const ComponenteConnessa& a, const ComponenteConnessa& b) { return a.x < b.x; };
    std::sort(withBar.begin(), withBar.end(), byX);
    std::sort(ref.components.begin(), ref.components.end(), byX);
    for (size_t i = 0; i < withBar.size(); i++) {
        // Each digit is still its own component; the bar and the two rows above it are gone.
        EXPECT_NEAR(withBar[i].x, ref.components[i].x, 4);
        // (the anti-aliased feet touch the bar, so up to two more rows go with it)
        EXPECT_LE(withBar[i].h, ref.components[i].h - 2);
        EXPECT_GE(withBar[i].h, ref.components[i].h - 4);
        EXPECT_EQ(withBar[i].y, ref.components[i].y);
    }
    ref.ClearResults();
}

TEST(DorvLPR, DenseCandidatesAreDropped) {
    CandidatoTarga c;
    c.binaryCrop = cv::Mat(20, 40, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++)
            if ((x + y) % 2) c.binaryCrop.at<unsigned char>(y, x) = 255;
    for (int i = 0; i < 4; i++) {
        ComponenteConnessa k;
        k.x = 2 + 9 * i; k.y = 2; k.w = 6; k.h = 15;
        c.comps.push_back(k);
    }
    DorvLPR::MeasureDensity(c);
    EXPECT_GE(c.transitionDensity, 450);
    c.binaryCrop.setTo(0);
    DorvLPR::MeasureDensity(c);
    EXPECT_EQ(c.transitionDensity, 0);
    // With three components the result is 1000, although the same empty crop has just given 0.
    // That is above even the 550 at which DensityLimit stops growing.
    c.comps.pop_back();
    DorvLPR::MeasureDensity(c);
    EXPECT_EQ(c.transitionDensity, 1000);
}

// For boxes 100 wide, half the width decides whether they are the same plate: at 0 and 50 they
// share 50 columns and one goes, at 0 and 51 they share 49 and both stay. The longer text wins
// first, then the larger box, and at equal size the later one.
TEST(DorvLPR, DuplicatesKeepTheLongerTextThenTheLaterOrSmaller) {
    struct Box { int x, y, w, h; const char* text; };
    struct Case { std::vector<Box> in; std::vector<std::string> kept; } cases[] = {
        {{{0, 0, 100, 20, "ABCDE"}, {50, 0, 100, 20, "ABCDEF"}}, {"ABCDEF"}},
        {{{50, 0, 100, 20, "ABCDEF"}, {0, 0, 100, 20, "ABCDE"}}, {"ABCDEF"}},
        {{{0, 0, 100, 20, "AAAAA"}, {50, 0, 100, 20, "BBBBB"}}, {"BBBBB"}},   // equal: the later stays
        {{{0, 0, 200, 20, "AAAAA"}, {0, 0, 100, 20, "BBBBB"}}, {"AAAAA"}},   // A larger: B goes
        {{{0, 0, 100, 20, "AAAAA"}, {51, 0, 100, 20, "BBBBB"}}, {"AAAAA", "BBBBB"}},
        {{{0, 0, 100, 20, "AAAA"}, {10, 0, 100, 20, "BBBBB"}, {20, 0, 100, 20, "CCCCCC"}}, {"CCCCCC"}},
    };
    for (const Case& c : cases) {
        DorvLPR e;
        for (const Box& b : c.in) {
            // The list holds raw pointers, so candidates are made on the heap and handed over;
            // afterwards only those still in the list are read.
            CandidatoTarga* k = new CandidatoTarga();
            k->x = b.x; k->y = b.y; k->w = b.w; k->h = b.h;
            k->text = b.text;
            e.candidates.push_back(k);
        }
        e.SuppressDuplicates();
        std::vector<std::string> got;
        for (CandidatoTarga* k : e.candidates) got.push_back(k->text.ToStdString());
        EXPECT_EQ(got, c.kept);
    }
}

TEST(DorvLPR, TinyNoisyAndColourFramesAreSafe) {
    struct Case { int rows, cols, type; } cases[] = {
        {1, 1, CV_8UC1}, {2, 7, CV_8UC1}, {8, 8, CV_8UC1}, {21, 30, CV_8UC1}, {400, 5, CV_8UC1},
        {240, 320, CV_8UC1}, {240, 320, CV_8UC3}};
    // With four bands, widths of 1, 5 and 7 give bands of 0, 1 and 1 columns, and some pictures
    // are lower than the minimum height of 10. What the noise is read as is not checked, only that
    // the frame is accepted and its results can be cleared.
    for (const LprProfile& profile : {LprProfile::MultiThreaded(), LprProfile::SingleThreaded()}) {
        for (const Case& c : cases) {
            DorvLPR e(profile);
            e.minCharHeight = 10;
            e.maxCharHeight = 40;
            cv::Mat img(c.rows, c.cols, c.type);
            cv::randu(img, 0, 256);
            EXPECT_EQ(e.ProcessImage(&img), 0) << c.rows << "x" << c.cols;
            e.ClearResults();
            EXPECT_EQ(e.ResultCount(), 0);
        }
    }
    DorvLPR e;
    cv::Mat wide(10, 10, CV_16UC1, cv::Scalar(0));
    EXPECT_EQ(e.ProcessImage(&wide), -1);
}

// Seven ring-shaped characters of one-pixel strokes, h high and w wide, gap pixels apart: text of
// small characters as the binary image sees it, denser the smaller it is drawn.
cv::Mat RingPlate(int h, int w, int gap) {
    cv::Mat img(4 * h, 7 * (w + gap) + 4 * h, CV_8UC1, cv::Scalar(200));
    for (int i = 0; i < 7; i++)
        cv::rectangle(img, cv::Rect(2 * h + i * (w + gap), 3 * h / 2, w, h), cv::Scalar(40), 1);
    return img;
}

// The limit is 450 from 20 pixels up and grows by 10 for each pixel below that, up to 550: 13
// gives 450 + 7 * 10 = 520, and 8 gives 550 rather than 570.
TEST(DorvLPR, DensityLimitFollowsTheCharacterHeight) {
    struct Case { int height, limit; } cases[] = {
        {60, 450}, {20, 450}, {19, 460}, {13, 520}, {10, 550}, {8, 550}};
    for (const Case& c : cases) EXPECT_EQ(DorvLPR::DensityLimit(c.height), c.limit) << c.height;
}

TEST(DorvLPR, SmallCharacterPlateIsACandidate) {
    // Text of 13-pixel characters is denser than the 450 per mille that characters of 20 pixels
    // and more are held to; those keep their limit.
    struct Case { int h, w, gap; bool kept; } cases[] = {{13, 6, 4, true}, {20, 8, 2, false}, {24, 8, 2, false}};
    for (const LprProfile& profile : {LprProfile::MultiThreaded(), LprProfile::SingleThreaded()}) {
        for (const Case& k : cases) {
            DorvLPR e(profile);
            e.minCharHeight = 10;
            // This makes the run limit 2 * 30 / 3 = 20, so the rings' top and bottom strokes, 6 or
            // 8 pixels wide, are not erased as lines.
            e.maxCharHeight = 30;
            FindCandidates(e, RingPlate(k.h, k.w, k.gap));
            // The rings' own density, measured as the grouping measures it.
            CandidatoTarga whole;
            // The whole binary image serves as the crop, so the components' image coordinates fit
            // it without a shift.
            whole.binaryCrop = e.binaryImage;
            whole.comps = e.components;
            ASSERT_EQ(whole.comps.size(), 7u) << k.h;
            DorvLPR::MeasureDensity(whole);
            EXPECT_GE(whole.transitionDensity, 450) << k.h;
            // All three plates measure at least 450 and less than 520, so density alone does not
            // separate them. The limit for their height does: 13 allows up to 520, while 20 and 24
            // are held to 450.
            EXPECT_LT(whole.transitionDensity, DorvLPR::DensityLimit(13)) << k.h;
            ASSERT_EQ(e.candidates.size(), k.kept ? 1u : 0u) << k.h << " " << profile.threaded;
            if (k.kept) {
                EXPECT_EQ(e.candidates[0]->meanCharHeight, k.h);
                EXPECT_EQ(e.candidates[0]->transitionDensity, whole.transitionDensity);
            }
            e.ClearResults();
        }
    }
}
