// Rendered container-code windows and their ground truth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BoxCodeGenerator.h"
#include "ContainerCodeCheck.h"

namespace fs = std::filesystem;

namespace {

// The weighted sum of the first ten characters, from the ISO table written out.
int WeightedSum(const std::string& code)
{
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The values skip 11, 22 and 33, so B is 12, L is 23 and V is 34: a multiple of 11 would
    // vanish from a remainder by 11.
    const int values[] = {10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24,
                          25, 26, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38};
    int sum = 0;
    for (int j = 0; j < 10; ++j) {
        const char c = code[static_cast<size_t>(j)];
        const int v = c >= 'A' && c <= 'Z' ? values[letters.find(c)] : c - '0';
        // The shift weights position j by 2 to the power j. For CSQU3054383 the sum is 13 + 60 +
        // 112 + 256 + 48 + 0 + 320 + 512 + 768 + 4096 = 6185, which leaves 3 after division by 11,
        // the code's last digit.
        sum += v << j;
    }
    return sum;
}

// One generator shared by the tests, with the font loaded on the first call. The expectation runs
// on each call, so a missing font is reported in every test that draws with it.
BoxCodeGenerator& Generator()
{
    static BoxCodeGenerator g;
    static bool loaded = g.Load(CodeFontFile());
    EXPECT_TRUE(loaded) << CodeFontFile();
    return g;
}

// The check digit's frame is turned off because its paint lies outside the truth box and would
// upset the ink counts.
BoxCodeStyle Clean(CodeLayout layout)
{
    BoxCodeStyle s;
    s.layout = layout;
    s.checkBox = false;
    return s;
}

TEST(BoxCodeGenerator, RandomCodesHaveTheOwnerCategorySerialAndRightCheckDigit)
{
    cv::RNG rng(7);
    // Counts the codes whose remainder is 10, so the test also proves that this rare case came up
    // among the 300.
    int remainderTen = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string code = RandomContainerCode(rng);
        ASSERT_EQ(11u, code.size());
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(code[j]))) << code;
        EXPECT_NE(std::string::npos, std::string("UJZ").find(code[3])) << code;
        for (int j = 4; j < 11; ++j) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(code[j]))) << code;
        const int r = WeightedSum(code) % 11;
        // r % 10 changes just the remainder 10, into 0; 0 to 9 stay as they are.
        EXPECT_EQ('0' + r % 10, code[10]) << code;
        if (r == 10) ++remainderTen;
    }
    EXPECT_GT(remainderTen, 0);
}

TEST(BoxCodeGenerator, TheTruthBoxHoldsTheCodesInkInEveryLayout)
{
    struct Case {
        CodeLayout layout;
        double minWide, maxWide;   // box width in character heights
        double minHigh, maxHigh;   // box height in character heights
    };
    // With the default height of 28 pixels, one row must be 168 to 392 pixels wide, and eleven
    // stacked characters 392 to 504 pixels high.
    const Case cases[] = {{CodeLayout::OneRow, 6, 14, 0.9, 1.2},
                          {CodeLayout::TwoRows, 3, 9, 2.3, 2.7},
                          {CodeLayout::Vertical, 0.3, 1.6, 14, 18}};
    cv::RNG rng(3);
    for (const Case& c : cases) {
        const BoxCodeStyle style = Clean(c.layout);
        const BoxCodeWindow w = Generator().Render("CSQU3054383", style, rng);
        ASSERT_FALSE(w.image.empty()) << CodeLayoutName(c.layout);
        EXPECT_EQ("CSQU3054383", w.code);
        const double H = style.charHeight;
        EXPECT_GE(w.box.width, c.minWide * H) << CodeLayoutName(c.layout);
        EXPECT_LE(w.box.width, c.maxWide * H) << CodeLayoutName(c.layout);
        EXPECT_GE(w.box.height, c.minHigh * H) << CodeLayoutName(c.layout);
        EXPECT_LE(w.box.height, c.maxHigh * H) << CodeLayoutName(c.layout);
        // Dark paint on a light side, and none of it outside the box.
        cv::Mat ink = w.image < 120;
        const int all = cv::countNonZero(ink);
        EXPECT_GT(all, 0);
        // Equal counts over the window and over the box mean that no ink pixel lies outside the
        // box.
        EXPECT_EQ(all, cv::countNonZero(ink(w.box))) << CodeLayoutName(c.layout);
        EXPECT_EQ(0, cv::countNonZero(w.image > 210));
    }
}

TEST(BoxCodeGenerator, LightPaintOnADarkSideAndTheCheckBoxAndSizeTypeLieOutsideTheBox)
{
    BoxCodeStyle style = Clean(CodeLayout::OneRow);
    style.lightOnDark = true;
    style.checkBox = true;
    style.sizeType = true;
    cv::RNG rng(5);
    const BoxCodeWindow w = Generator().Render("MSKU1234565", style, rng);
    ASSERT_FALSE(w.image.empty());
    // 120 is halfway between the default grey levels 40 and 200, so it parts paint from side in
    // either polarity.
    cv::Mat paint = w.image > 120;
    // What all counts beyond this is paint around the code; it has to exceed 8 * 28 = 224 pixels.
    const int inside = cv::countNonZero(paint(w.box));
    const int all = cv::countNonZero(paint);
    EXPECT_GT(inside, 0);
    // The frame around the check digit and the size-type line below add paint outside.
    EXPECT_GT(all, inside + 8 * style.charHeight);
    EXPECT_EQ(0, cv::countNonZero(w.image < 30));
}

TEST(BoxCodeGenerator, TheSameSeedDrawsTheSameWindowAndASpoiltOneStaysWithinItsRanges)
{
    for (CodeLayout layout : {CodeLayout::OneRow, CodeLayout::TwoRows, CodeLayout::Vertical}) {
        // a and b start alike and must go through the same calls in the same order, style, code,
        // then window, to stay in step. An extra draw from one of them would make the windows
        // differ.
        cv::RNG a(42), b(42), c(43);
        const BoxCodeStyle sa = RandomCodeStyle(a, layout), sb = RandomCodeStyle(b, layout);
        EXPECT_GE(sa.charHeight, 20);
        EXPECT_LE(sa.charHeight, 40);
        EXPECT_LE(std::abs(sa.rotation), 5.0);
        EXPECT_GE(sa.jpegQuality, 60);
        EXPECT_LE(sa.jpegQuality, 90);
        const BoxCodeWindow wa = Generator().Render(RandomContainerCode(a), sa, a);
        const BoxCodeWindow wb = Generator().Render(RandomContainerCode(b), sb, b);
        // The code and the style are both arguments here, so either may be drawn from c first.
        // That does not matter, as wc is only expected to differ from wa.
        const BoxCodeWindow wc = Generator().Render(RandomContainerCode(c), RandomCodeStyle(c, layout), c);
        ASSERT_FALSE(wa.image.empty());
        EXPECT_EQ(wa.code, wb.code);
        // Comparing the encoded bytes covers the whole picture, with its noise, dirt and
        // distortion, in one step.
        EXPECT_EQ(wa.jpeg, wb.jpeg);
        EXPECT_NE(wa.jpeg, wc.jpeg);
        // The intersection with the image equals the box only when the box lies wholly inside the
        // image.
        EXPECT_TRUE((wa.box & cv::Rect(0, 0, wa.image.cols, wa.image.rows)) == wa.box);
    }
}

TEST(BoxCodeGenerator, ACodeOfAnotherLengthOrAMissingFontDrawsNothing)
{
    cv::RNG rng(1);
    // Ten characters: the check digit is left off.
    EXPECT_TRUE(Generator().Render("CSQU305438", Clean(CodeLayout::OneRow), rng).image.empty());
    BoxCodeGenerator none;
    EXPECT_FALSE(none.Load("/nonexistent/font.ttf"));
}

TEST(BoxCodeGenerator, TheCommandWritesWindowsWithTabSeparatedTruth)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/dorv_boxcodegen_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string folder = dir;
    // The single quotes keep the folder one word for the shell.
    const std::string command = std::string(BOXCODEGEN_PROGRAM) + " --seed 9 --count 3 --layout two '" + folder + "'";
    ASSERT_EQ(0, std::system((command + " > /dev/null").c_str()));
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "box0000" + std::to_string(i);
        std::ifstream in(folder + "/" + name + ".txt");
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << name;
        std::istringstream fields(line);
        std::string file, code;
        // The width and height start at 0, so a line that breaks off early fails the w > 0 and h >
        // 0 test below.
        int x = -1, y = -1, w = 0, h = 0;
        fields >> file >> x >> y >> w >> h >> code;
        EXPECT_EQ(name + ".jpg", file);
        EXPECT_EQ(11u, code.size());
        // The digit is checked with the library's own function here, not with WeightedSum, so the
        // written truth agrees with that code as well.
        EXPECT_EQ(code[10], '0' + Iso6346CheckDigit(code));
        const cv::Mat image = cv::imread(folder + "/" + file, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(image.empty());
        EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= image.cols && y + h <= image.rows) << line;
    }
    // An unknown layout is refused while the arguments are still being read, so the folder x is
    // not created.
    EXPECT_NE(0, std::system((std::string(BOXCODEGEN_PROGRAM) + " --layout round x 2> /dev/null").c_str()));
    fs::remove_all(folder);
}

} // namespace
