/*
 * Checks the generated test picture pixel by pixel: a white band on red whose left edge follows
 * the column number and wraps at the right edge.
 */
#include <gtest/gtest.h>

#include "TestStreamPicture.h"

namespace {
bool White(const std::vector<uint8_t>& px, int x, int y)
{
    // Three bytes per pixel, rows stored one after another without padding.
    const size_t i = (static_cast<size_t>(y) * kTestStreamWidth + x) * 3;
    return px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255;
}
bool Red(const std::vector<uint8_t>& px, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * kTestStreamWidth + x) * 3;
    return px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 0;
}
}

TEST(RtspTestStream, AWhiteBandFiftyColumnsWideMovesAndWraps)
{
    struct Case {
        int column;
        std::vector<int> white, red;
    } cases[] = {
        {0, {0, 49}, {50, 639}},
        {100, {100, 149}, {99, 150}},
        {600, {600, 639, 0, 9}, {599, 10}},      // wraps at the right edge
        {640, {0, 49}, {50, 639}},               // after 640 ticks it starts again
    };
    std::vector<uint8_t> px;
    for (const Case& c : cases) {
        MakeTestStreamPicture(c.column, px);
        // Fatal, because the pixel checks index px without a bounds check.
        ASSERT_EQ(640u * 480u * 3u, px.size());
        for (int x : c.white)
            for (int y : {0, 240, 479}) EXPECT_TRUE(White(px, x, y)) << c.column << ": " << x << "," << y;
        for (int x : c.red)
            for (int y : {0, 240, 479}) EXPECT_TRUE(Red(px, x, y)) << c.column << ": " << x << "," << y;
        int whiteColumns = 0;
        // Each white pixel adds 1. At column 600 the band splits into 40 columns on the right and
        // 10 on the left, still 50.
        for (int x = 0; x < 640; ++x) whiteColumns += White(px, x, 100);
        EXPECT_EQ(50, whiteColumns) << c.column;
    }
}
