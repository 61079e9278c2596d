/*
 * Tests the model builder with characters drawn by OpenCV's built-in Hershey fonts, so no
 * installed font files are needed. Images go in with a label and, where given, a source; Build
 * trains on most of them, Write stores the model, and the held-back rest is then classified with
 * that file. The tests check the accuracy, the counts per source and the confusions, along with
 * the conversion of photos to ink and the order of the confusion list.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "CharClassifier.h"
#include "OcrModelBuilder.h"
#include "RenderText.h"

namespace {

// Leaves out I, O and Q, so the accuracy test does not hang on pairs such as 0 and O. 33
// characters remain.
const char kAlphabet[] = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";

// The caller has to remove the folder; an empty string means that it could not be made.
std::string TempDir() {
    char dir[] = "/tmp/dorv_ocr_XXXXXX";
    return mkdtemp(dir) ? dir : "";
}

}  // namespace

TEST(OcrModelBuilder, RenderedGlyphsAreReadBack) {
    OcrModelBuilder b;
    // Several faces, strokes and sizes per character; every fifth is held back.
    int fonts[] = {cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_DUPLEX};
    // 2 fonts, 3 strokes and 3 heights give 18 images a character. Three of them are held back, 99
    // over the 33 characters, well above the 50 asked for below.
    for (const char* p = kAlphabet; *p; p++)
        for (int font : fonts)
            for (int thick : {2, 3, 4})
                for (int height : {26, 32, 40}) {
                    cv::Mat g = RenderGlyph(*p, font, thick, height);
                    ASSERT_FALSE(g.empty());
                    b.AddInkImage(*p, g);
                }
    std::string error;
    ASSERT_TRUE(b.Build(&error)) << error;
    std::string dir = TempDir();
    std::string path = dir + "/ocr.dat";
    ASSERT_TRUE(b.Write(path));

    CharClassifier cls;
    ASSERT_EQ(cls.Load(fopen(path.c_str(), "rb")), 0);
    EXPECT_EQ(cls.modelType, 100);
    EXPECT_EQ(cls.glyphRows, b.params.glyphRows);
    int tested = 0;
    double acc = b.HeldBackAccuracy(path, &tested);
    printf("held-back accuracy on rendered glyphs: %.1f%% of %d\n", acc * 100, tested);
    EXPECT_GT(tested, 50);
    EXPECT_GE(acc, 0.9);

    // A fresh rendering at a size not trained on is named with its lower-case label.
    cv::Mat g = RenderGlyph('K', cv::FONT_HERSHEY_SIMPLEX, 3, 36);
    // The pointers lead into g, which must outlive the Classify call.
    std::vector<const unsigned char*> rows;
    for (int y = 0; y < g.rows; y++) rows.push_back(g.ptr<unsigned char>(y));
    OcrAlternative a[10];
    ASSERT_GT(cls.Classify(rows.data(), g.rows, g.cols, a, nullptr, 10, 10), 0);
    EXPECT_EQ(a[0].ch, 'k');
    // The file goes first, since rmdir removes only an empty folder.
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// A dark bar of 40 on a ground of 200 must come out inverted and stretched to full range. The bar
// covers rows 5 to 34 and columns 10 to 17; at() takes the row first, so (20, 14) lies in the bar
// and (2, 2) on the ground.
TEST(OcrModelBuilder, PhotoCropsBecomeBrightInk) {
    cv::Mat photo(40, 30, CV_8UC1, cv::Scalar(200));
    cv::rectangle(photo, cv::Rect(10, 5, 8, 30), cv::Scalar(40), -1);
    cv::Mat ink = OcrModelBuilder::InkFromPhoto(photo);
    EXPECT_EQ(ink.at<unsigned char>(20, 14), 255);
    EXPECT_EQ(ink.at<unsigned char>(2, 2), 0);
}

// One image of one class must make Build return false and also fill in the message, which ocrbuild
// prints to the user.
TEST(OcrModelBuilder, RefusesTooLittleInput) {
    OcrModelBuilder b;
    b.AddInkImage('A', RenderGlyph('A', cv::FONT_HERSHEY_SIMPLEX, 3, 30));
    std::string error;
    EXPECT_FALSE(b.Build(&error));
    EXPECT_FALSE(error.empty());
}

TEST(OcrModelBuilder, HeldBackImagesAreReportedPerSourceWithTheirConfusions) {
    OcrModelBuilder b;
    // Every fifth image of a class of a source is held back: 10 of each class in each source
    // give 2 held back each.
    const std::string classes = "0123456789";
    for (char c : classes)
        for (int i = 0; i < 10; i++) {
            b.AddInkImage(c, RenderGlyph(c, cv::FONT_HERSHEY_SIMPLEX, 2 + i % 3, 26 + i), UkCrops);
            b.AddInkImage(c, RenderGlyph(c, cv::FONT_HERSHEY_DUPLEX, 2 + i % 3, 26 + i), RenderedGlyphs);
        }
    // A mislabelled image in the place that is held back: a 7 said to be a 1.
    for (int i = 0; i < 4; i++) b.AddInkImage('x', RenderGlyph('X', cv::FONT_HERSHEY_SIMPLEX, 3, 30 + i), PageCrops);
    // The fifth image of class x in this source, and so the one held back: it shows a 7 but
    // carries the label x. The model learns 7 from the digit images above, so the report must hold
    // one test, none right, and the confusion x read as 7.
    b.AddInkImage('x', RenderGlyph('7', cv::FONT_HERSHEY_SIMPLEX, 3, 30), PageCrops);
    std::string error;
    ASSERT_TRUE(b.Build(&error)) << error;
    std::string dir = TempDir();
    std::string path = dir + "/ocr.dat";
    ASSERT_TRUE(b.Write(path));
    OcrHeldBackReport r;
    ASSERT_TRUE(b.HeldBack(path, &r));
    EXPECT_EQ(r.tested[UkCrops], 20);
    EXPECT_EQ(r.tested[RenderedGlyphs], 20);
    EXPECT_EQ(r.tested[PageCrops], 1);
    EXPECT_EQ(r.tested[OtherImages], 0);
    EXPECT_EQ(r.right[PageCrops], 0);
    // 20 and 20 from the two digit sources and 1 from the page crops.
    EXPECT_EQ(r.Tested(), 41);
    EXPECT_EQ(r.confusions[std::make_pair('x', '7')], 1);
    int tested = 0;
    // The single rate must agree with the detailed report for the same file, as both count the
    // same held-back images.
    EXPECT_DOUBLE_EQ(b.HeldBackAccuracy(path, &tested), (double)r.Right() / 41);
    EXPECT_EQ(tested, 41);
    OcrHeldBackReport none;
    // A model file that cannot be opened must be reported as a failure and not as a report with
    // zero tests.
    EXPECT_FALSE(b.HeldBack(dir + "/missing.dat", &none));
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(OcrModelBuilder, TopConfusionsAreTheMostFrequentFirst) {
    OcrHeldBackReport r;
    // The counts are given out of order and with a tie at 5, so neither the key order nor the
    // order written here would pass. The tie puts ('0', 'o') before ('1', 'i'), and asking for 10
    // of the 5 entries returns just those 5.
    r.confusions = {{{'0', 'o'}, 5}, {{'8', 'b'}, 2}, {{'1', 'i'}, 5}, {{'5', 's'}, 9}, {{'6', 'g'}, 1}};
    struct Case {
        size_t n;
        std::vector<std::pair<std::pair<char, char>, int>> want;
    } cases[] = {
        {0, {}},
        {1, {{{'5', 's'}, 9}}},
        // equal counts keep the labels' order
        {3, {{{'5', 's'}, 9}, {{'0', 'o'}, 5}, {{'1', 'i'}, 5}}},
        {10, {{{'5', 's'}, 9}, {{'0', 'o'}, 5}, {{'1', 'i'}, 5}, {{'8', 'b'}, 2}, {{'6', 'g'}, 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(r.TopConfusions(c.n), c.want) << "n = " << c.n;
}
