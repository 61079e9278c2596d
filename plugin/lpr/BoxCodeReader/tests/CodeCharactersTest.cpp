// Reading a candidate's characters: the cuts tried, the look-alike corrections, the kept form.
#include <gtest/gtest.h>

#include "CodeCharacters.h"

namespace {

TEST(CodeCharacters, TheCutAttemptsTrimTwoOrThreePixelsOrTakeOneSide)
{
    struct Case {
        int attempt;
        cv::Rect cut;
    };
    // A character 20 x 32, expected width o = 16: the last column and row are 19 and 31.
    const Case cases[] = {{0, {0, 0, 20, 32}},  {1, {2, 0, 18, 32}},  {2, {0, 0, 19, 32}},
                          {3, {0, 2, 20, 30}},  {4, {0, 0, 20, 31}},  {5, {2, 2, 18, 30}},
                          {6, {2, 0, 18, 31}},  {7, {0, 2, 19, 30}},  {8, {0, 0, 19, 31}},
                          {9, {2, 2, 17, 29}},  {10, {0, 0, 17, 32}}, {11, {4, 0, 16, 32}},
                          {12, {3, 3, 15, 27}}};
    for (const Case& c : cases) EXPECT_EQ(c.cut, CutAttempt(c.attempt, 20, 32, 16)) << c.attempt;
    // An expected width beyond the character stays inside it.
    EXPECT_EQ(cv::Rect(0, 0, 20, 32), CutAttempt(10, 20, 32, 40));
    EXPECT_EQ(cv::Rect(0, 0, 20, 32), CutAttempt(11, 20, 32, 40));
}

TEST(CodeCharacters, LettersBecomeCapitalsAndOtherSignsADash)
{
    struct Case {
        unsigned char in;
        char out;
    };
    const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'7', '7'}, {'#', '-'}, {'Q', '-'}};
    for (const Case& c : cases) {
        OcrAlternative a;
        a.ch = c.in;
        a.confidence = 77;
        const CharAlternative k = CodeCharacter(a);
        EXPECT_EQ(c.out, k.code) << c.in;
        EXPECT_EQ(77, k.confidence);
    }
}

TEST(CodeCharacters, LookAlikesAreCorrectedOnlyWhenTheirConfidencesAreClose)
{
    struct Case {
        const char* in;       // characters of the alternatives, best first
        int first, second;    // first confidences of the two best
        const char* out;
    };
    const Case cases[] = {
        {"yv", 80, 66, "vy"}, {"yv", 80, 65, "yv"},          // y over v: closer than 15
        {"od", 80, 56, "d0"}, {"0xd", 80, 70, "d0d"},        // o or 0 over d, d second or third
        {"od", 80, 55, "od"}, {"0xyd", 80, 70, "0xyd"},      // 25 apart; d fourth
        {"dv", 80, 79, "dv"}, {"y", 80, 0, "y"},
    };
    for (const Case& c : cases) {
        OcrAlternative a[10];
        const int n = static_cast<int>(std::string(c.in).size());
        for (int k = 0; k < n; ++k) {
            a[k].ch = static_cast<unsigned char>(c.in[k]);
            a[k].confidence = static_cast<unsigned char>(k == 0 ? c.first : c.second);
        }
        CorrectLookAlikes(a, n);
        std::string out;
        for (int k = 0; k < n; ++k) out += static_cast<char>(a[k].ch);
        EXPECT_EQ(c.out, out) << c.in << " " << c.first << "/" << c.second;
        EXPECT_EQ(c.first, a[0].confidence);
    }
}

} // namespace
