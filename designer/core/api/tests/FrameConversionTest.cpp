/*
 * Feeds tiny and large raw frames to the conversion functions and compares the resulting RGB bytes
 * with values worked out by hand. ConvertUyvyToRgb is checked alone for its arithmetic;
 * ConvertFrame and ConvertFramePixels are checked through the scratch buffer and cv::Mat they are
 * handed. The two differ on large frames: ConvertFrame leaves the first 300 raw bytes at the start
 * of the picture, ConvertFramePixels converts from the first pixel on.
 */
#include <gtest/gtest.h>
#include <vector>
#include "FrameConversion.h"

namespace {
std::vector<int> Bytes(const unsigned char* p, size_t n) { return std::vector<int>(p, p + n); }
}

TEST(ConvertUyvyToRgb, NegativeChromaRoundsDownAndClamps)
{
    // U, Y0, V, Y1 groups; the trailing two bytes are not a whole group.
    const unsigned char src[] = {0, 100, 0, 250, 255, 16, 200, 0, 9, 9};
    unsigned char dst[12 + 6];
    // The fill value shows up any write past the 12 bytes that two whole groups produce.
    std::fill(std::begin(dst), std::end(dst), 0xEE);
    ConvertUyvyToRgb(src, sizeof src, dst);
    // Both pixels of a group share its chroma. With U = V = 0, green gains 136: 100 gives 236, and
    // 250 gives 386, clamped to 255. Red loses 180, so 100 clamps to 0 and 250 gives 70. In the
    // second group red gains 100 and blue 224, so Y 16 gives 116 and 240.
    EXPECT_EQ((std::vector<int>{0, 236, 0, 70, 255, 23, 116, 0, 240, 100, 0, 224}), Bytes(dst, 12));
    EXPECT_EQ((std::vector<int>{0xEE, 0xEE, 0xEE}), Bytes(dst + 12, 3));
}

TEST(ConvertFrame, PixelSizes)
{
    std::vector<unsigned char> scratch;
    cv::Mat pic;
    // 2 x 1 frames of each pixel size
    const unsigned char rgb[] = {10, 20, 30, 40, 50, 60};
    ASSERT_TRUE(ConvertFrame(rgb, 2, 1, 3, scratch, pic));
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 50, 60}), Bytes(pic.data, 6));

    const unsigned char rgbx[] = {10, 20, 30, 99, 40, 50, 60, 98};
    ASSERT_TRUE(ConvertFrame(rgbx, 2, 1, 4, scratch, pic));
    // The fourth byte of each pixel, 99 and 98 here, is dropped.
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 50, 60}), Bytes(pic.data, 6));

    const unsigned char grey[] = {7, 200};
    ASSERT_TRUE(ConvertFrame(grey, 2, 1, 1, scratch, pic));
    EXPECT_EQ((std::vector<int>{7, 7, 7, 200, 200, 200}), Bytes(pic.data, 6));

    // The order is U, Y0, V, Y1, and chroma 128 is neutral, so each pixel is the grey of its own
    // Y.
    const unsigned char uyvy[] = {128, 90, 128, 180};
    ASSERT_TRUE(ConvertFrame(uyvy, 2, 1, 2, scratch, pic));
    EXPECT_EQ((std::vector<int>{90, 90, 90, 180, 180, 180}), Bytes(pic.data, 6));
    EXPECT_EQ(CV_8UC3, pic.type());
}

TEST(ConvertFrame, LargeFramesKeepTheFirst300RawBytes)
{
    std::vector<unsigned char> scratch;
    cv::Mat pic;
    struct Case { int w, h, bpp; bool stamped; } cases[] = {
        {20, 15, 1, false},   // 300 pixels: converted bytes kept
        {20, 16, 1, true}, {20, 16, 2, true}, {20, 16, 4, true}, {20, 16, 3, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> frame(static_cast<size_t>(c.w) * c.h * c.bpp);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i % 251);
        if (c.bpp == 1) for (auto& b : frame) b = 5;
        // Distinct values at both ends of the 300 bytes make a stamp that starts late or stops one
        // byte short visible.
        frame[0] = 0xAA; frame[1] = 0xBB; frame[299] = 0x77;
        ASSERT_TRUE(ConvertFrame(frame.data(), c.w, c.h, c.bpp, scratch, pic));
        const bool rawStart = std::equal(frame.begin(), frame.begin() + 300, pic.data);
        // Three-byte pixels are copied unchanged, so the picture starts with the raw bytes whether
        // or not a stamp was kept.
        if (c.bpp == 3) {
            EXPECT_TRUE(rawStart);
        } else {
            EXPECT_EQ(c.stamped, rawStart) << c.w << "x" << c.h << " bpp " << c.bpp;
        }
        if (c.stamped && c.bpp == 1) {
            EXPECT_EQ(5, pic.data[300]);   // converted after the stamp
        }
    }
}

TEST(ConvertFrame, RefusesWhatCannotBeConverted)
{
    std::vector<unsigned char> scratch;
    cv::Mat pic;
    const unsigned char px[16] = {};
    EXPECT_FALSE(ConvertFrame(px, 2, 1, 5, scratch, pic));
    EXPECT_FALSE(ConvertFrame(px, 2, 1, 0, scratch, pic));
    EXPECT_FALSE(ConvertFrame(px, 0, 1, 3, scratch, pic));
    EXPECT_FALSE(ConvertFrame(nullptr, 2, 1, 3, scratch, pic));
    // sizes whose byte count overflows are refused before anything is read
    EXPECT_FALSE(ConvertFrame(px, 70000, 70000, 4, scratch, pic));
    EXPECT_FALSE(ConvertFrame(px, 2147483647, 2, 1, scratch, pic));
    EXPECT_TRUE(pic.empty());
}

// The plug-ins' own previews convert every pixel: nothing of the raw frame is kept.
TEST(ConvertFramePixels, LargeFramesAreConvertedFromTheirFirstByte)
{
    struct Case {
        int bpp;
        std::vector<int> firstPixels;   // the first two pixels of the picture
    } cases[] = {
        {1, {9, 9, 9, 9, 9, 9}},
        {2, {9, 9, 9, 9, 9, 9}},   // U = V = 128: grey of Y
        {4, {9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> frame(static_cast<size_t>(40) * 20 * c.bpp, 9);
        // Setting the even bytes to 128 makes chroma neutral and leaves Y at 9. A raw start would
        // then show up as 128 in the picture.
        if (c.bpp == 2)
            for (size_t i = 0; i < frame.size(); i += 2) frame[i] = 128;
        std::vector<unsigned char> scratch;
        cv::Mat pic;
        ASSERT_TRUE(ConvertFramePixels(frame.data(), 40, 20, c.bpp, scratch, pic));
        EXPECT_EQ(c.firstPixels, Bytes(pic.data, 6)) << "bpp " << c.bpp;
        // countNonZero takes a single channel, so reshape(1) lays the three channels side by side
        // before the comparison.
        EXPECT_EQ(cv::countNonZero(pic.reshape(1) != 9), 0) << "bpp " << c.bpp;
    }
}

TEST(ConvertFramePixels, AnOddLastPixelOfAPackedFrameIsBlackAndBadSizesAreRefused)
{
    const unsigned char uyvy[] = {128, 90, 128, 180, 128, 70};   // 3 x 1: the third pixel has no group
    std::vector<unsigned char> scratch;
    cv::Mat pic;
    ASSERT_TRUE(ConvertFramePixels(uyvy, 3, 1, 2, scratch, pic));
    EXPECT_EQ((std::vector<int>{90, 90, 90, 180, 180, 180, 0, 0, 0}), Bytes(pic.data, 9));

    const unsigned char px[16] = {};
    EXPECT_FALSE(ConvertFramePixels(px, 2, 1, 0, scratch, pic));
    // The picture was filled by the conversion above, so a refused call also empties it.
    EXPECT_TRUE(pic.empty());
    EXPECT_FALSE(ConvertFramePixels(px, 2, 1, 5, scratch, pic));
    EXPECT_FALSE(ConvertFramePixels(px, 70000, 70000, 4, scratch, pic));
}
