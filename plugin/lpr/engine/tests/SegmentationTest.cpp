/*
 * Reads rendered plates through the whole engine, from finding components to the final text, and
 * checks the text and the number of rows. Each test draws a plate with RenderText, distorts or
 * embeds it if needed, and passes it to Read, which builds a new engine and loads the character
 * model. The model must exist first, so every test asserts RenderedModelPath() before it reads
 * anything. The plates that must be read go through both the threaded and the single-threaded
 * profile.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include "CandidateAnalysis.h"
#include "DorvLPR.h"
#include "RenderText.h"
#include "TestModel.h"

namespace {

// Runs one image through a new engine, so no results carry over between calls. Row counts are
// appended in step with the returned texts, so rows[i] belongs to texts[i]; the vector is not
// emptied first, so callers pass a fresh one.
std::vector<std::string> Read(const cv::Mat& img, const LprProfile& profile, std::vector<int>* rows = nullptr) {
    DorvLPR e(profile);
    FILE* f = fopen(RenderedModelPath().c_str(), "rb");
    // Load closes the file, so there is no fclose here.
    EXPECT_EQ(e.classifier.Load(f), 0);
    // The limits must enclose the drawn cap heights: 30 pixels by default, 20 in the last test.
    e.minCharHeight = 15;
    e.maxCharHeight = 40;
    EXPECT_EQ(e.ProcessImage(&img), 0);
    std::vector<std::string> texts;
    for (int i = 0; i < e.ResultCount(); i++) {
        texts.push_back(e.Result(i).text.ToStdString());
        if (rows) rows->push_back(e.Result(i).rowCount);
    }
    return texts;
}

cv::Mat Rotate(const cv::Mat& img, double degrees) {
    cv::Mat out;
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(img.cols / 2.0f, img.rows / 2.0f), degrees, 1.0);
    // Replicating the border fills the uncovered corners with the plate's own ground; the default
    // black fill would add dark shapes beside the dark ink.
    cv::warpAffine(img, out, m, img.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat Shear(const cv::Mat& img, double factor) {
    cv::Mat out;
    // x moves by factor * (y - rows / 2), so the middle row stays put: at 0.15 and 140 rows the
    // top row moves 10.5 pixels left and the bottom about as far right.
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, factor, -factor * img.rows / 2.0, 0, 1, 0);
    cv::warpAffine(img, out, m, img.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

}  // namespace

TEST(Segmentation, StraightSkewedAndSlantedPlatesReadAlike) {
    ASSERT_FALSE(RenderedModelPath().empty());
    cv::Mat straight = RenderText("AB123CD", 420, 140);
    struct Case { const char* name; cv::Mat img; } cases[] = {
        {"straight", straight},
        {"rotated 4 degrees", Rotate(straight, 4)},
        {"rotated -3 degrees", Rotate(straight, -3)},
        {"sheared", Shear(straight, 0.15)},
    };
    for (const LprProfile& profile : {LprProfile::MultiThreaded(), LprProfile::SingleThreaded()}) {
        for (const Case& c : cases) {
            std::vector<int> rows;
            std::vector<std::string> texts = Read(c.img, profile, &rows);
            SCOPED_TRACE(std::string(c.name) + (profile.threaded ? " threaded" : " single"));
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], "AB123CD");
            EXPECT_EQ(rows[0], 1);
        }
    }
}

TEST(Segmentation, TwoRowPlate) {
    ASSERT_FALSE(RenderedModelPath().empty());
    TextStyle st;
    // The rows lie at 54 to 84 and 96 to 126, since (180 - 2 * 30 - 12) / 2 = 54 pixels stay free
    // above the first.
    cv::Mat img = RenderText("AB", 300, 180, st, 12, "12345");
    // The threaded edition's band borders at 150 and 225 run through the 3 and the 5: each is
    // still found whole, by the band it starts in.
    for (const LprProfile& profile : {LprProfile::SingleThreaded(), LprProfile::MultiThreaded()}) {
        SCOPED_TRACE(profile.threaded ? "threaded" : "single");
        std::vector<int> rows;
        std::vector<std::string> texts = Read(img, profile, &rows);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "AB12345");
        EXPECT_EQ(rows[0], 2);
    }
}

TEST(Segmentation, TwoRowPlateInsideOneBandIsReadByTheThreadedEdition) {
    ASSERT_FALSE(RenderedModelPath().empty());
    TextStyle st;
    const cv::Mat plate = RenderText("AB", 300, 180, st, 12, "12345");
    // Four bands of 320 pixels: the plate lies wholly in the first.
    cv::Mat wide(180, 1280, CV_8UC1, cv::Scalar(st.ground));
    // The copy ends at column 310, short of the band border at 320.
    plate.copyTo(wide(cv::Rect(10, 0, plate.cols, plate.rows)));
    for (const LprProfile& profile : {LprProfile::MultiThreaded(), LprProfile::SingleThreaded()}) {
        SCOPED_TRACE(profile.threaded ? "threaded" : "single");
        std::vector<int> rows;
        std::vector<std::string> texts = Read(wide, profile, &rows);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "AB12345");
        EXPECT_EQ(rows[0], 2);
    }
}

// The line-level rule for more than 20 boxes is pinned by ExtractCharacters.TooManyBoxesLeaveNone;
// through the engine, grouping already refuses this many components.
TEST(Segmentation, TooManyComponentsFormNoCandidate) {
    ASSERT_FALSE(RenderedModelPath().empty());
    TextStyle st;
    st.charHeight = 20;
    st.spacing = 4;
    // These are 21 letters, one more than the 20 boxes a line may hold.
    cv::Mat img = RenderText("ABCDEFGHJKLMNPRSTUVWX", 900, 100, st);
    EXPECT_TRUE(Read(img, LprProfile::SingleThreaded()).empty());
}
