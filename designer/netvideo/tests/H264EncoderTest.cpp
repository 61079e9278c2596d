#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "H264Encoder.h"

namespace {
struct Yuv {
    int y, u, v;
};

// Converts one 2 x 2 picture and returns its four luma samples and the one chroma pair.
void Convert2x2(const uint8_t rgb[12], uint8_t y[4], uint8_t& u, uint8_t& v)
{
    RgbToYuv420(rgb, 6, 2, 2, y, 2, &u, 1, &v, 1);
}

// NAL unit types of an Annex B access unit.
std::vector<int> NalTypes(const uint8_t* p, int n)
{
    std::vector<int> types;
    for (int i = 0; i + 3 < n; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            types.push_back(p[i + 3] & 0x1F);
            i += 2;
        }
    }
    return types;
}

std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    return px;
}

// A libavcodec H.264 decoder fed one access unit at a time.
class Decoder {
public:
    Decoder()
    {
        ctx_ = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
        avcodec_open2(ctx_, avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
    }
    ~Decoder()
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
    }
    // The decoded picture of this unit alone, or null.
    const AVFrame* Decode(const uint8_t* unit, int size)
    {
        av_new_packet(packet_, size);
        std::copy(unit, unit + size, packet_->data);
        const int sent = avcodec_send_packet(ctx_, packet_);
        av_packet_unref(packet_);
        if (sent < 0) return nullptr;
        return avcodec_receive_frame(ctx_, frame_) == 0 ? frame_ : nullptr;
    }

private:
    AVCodecContext* ctx_;
    AVFrame* frame_;
    AVPacket* packet_;
};
}

TEST(H264Conversion, SolidColoursGiveTheirStudioRangeValues)
{
    struct Case {
        uint8_t r, g, b;
        Yuv want;
    } cases[] = {
        {255, 255, 255, {235, 128, 128}},
        {0, 0, 0, {16, 128, 128}},
        {255, 0, 0, {81, 90, 239}},
        {0, 255, 0, {144, 54, 34}},
        {0, 0, 255, {40, 239, 110}},
    };
    for (const Case& c : cases) {
        const uint8_t rgb[12] = {c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b};
        uint8_t y[4], u = 0, v = 0;
        Convert2x2(rgb, y, u, v);
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        for (uint8_t s : y) EXPECT_EQ(c.want.y, s);
        EXPECT_EQ(c.want.u, u);
        EXPECT_EQ(c.want.v, v);
    }
}

TEST(H264Conversion, ABlockTakesTheChromaOfItsBottomRightPixel)
{
    // red, green / blue, white: the block's chroma is white's.
    const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    uint8_t y[4], u = 0, v = 0;
    Convert2x2(rgb, y, u, v);
    EXPECT_EQ(81, y[0]);
    EXPECT_EQ(144, y[1]);
    EXPECT_EQ(40, y[2]);
    EXPECT_EQ(235, y[3]);
    EXPECT_EQ(128, u);
    EXPECT_EQ(128, v);
}

TEST(H264Conversion, SourceRowsAreReadAtTheirOwnStride)
{
    // A 3-pixel-wide source read as 2 x 2: the third column must not shift the second row.
    const uint8_t rgb[18] = {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 9, 9, 9};
    uint8_t y[4], u = 0, v = 0;
    RgbToYuv420(rgb, 9, 2, 2, y, 2, &u, 1, &v, 1);
    EXPECT_EQ(16, y[0]);
    EXPECT_EQ(81, y[2]);
    EXPECT_EQ(81, y[3]);
    EXPECT_EQ(90, u);
    EXPECT_EQ(239, v);
}

TEST(H264Encoder, EveryUnitIsAnIdrWithItsParameterSetsAndDecodesAtItsSize)
{
    struct Size {
        int w, h;
    } sizes[] = {{640, 480}, {352, 288}, {176, 144}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        H264Encoder enc;
        ASSERT_TRUE(enc.Open(500000, s.w, s.h));
        std::vector<uint8_t> out(H264Encoder::kMaxOutput);
        const std::vector<uint8_t> red = Solid(s.w, s.h, 255, 0, 0);
        for (int i = 0; i < 4; ++i) {
            int size = -1;
            enc.EncodeFrameH264(red.data(), s.w, s.h, out.data(), size);
            ASSERT_GT(size, 0);
            const std::vector<int> types = NalTypes(out.data(), size);
            EXPECT_NE(types.end(), std::find(types.begin(), types.end(), 7)) << "picture " << i;
            EXPECT_NE(types.end(), std::find(types.begin(), types.end(), 8)) << "picture " << i;
            EXPECT_NE(types.end(), std::find(types.begin(), types.end(), 5)) << "picture " << i;
            EXPECT_EQ(types.end(), std::find(types.begin(), types.end(), 1)) << "picture " << i;
            // Each unit alone is enough for a decoder that joins now.
            Decoder fresh;
            const AVFrame* f = fresh.Decode(out.data(), size);
            ASSERT_NE(nullptr, f);
            EXPECT_EQ(s.w, f->width);
            EXPECT_EQ(s.h, f->height);
            EXPECT_NEAR(81, f->data[0][f->linesize[0] * (s.h / 2) + s.w / 2], 3);
            EXPECT_NEAR(90, f->data[1][f->linesize[1] * (s.h / 4) + s.w / 4], 3);
            EXPECT_NEAR(239, f->data[2][f->linesize[2] * (s.h / 4) + s.w / 4], 3);
        }
    }
}

TEST(H264Encoder, AHeightOtherThanTheEncodersGivesNothing)
{
    H264Encoder enc;
    ASSERT_TRUE(enc.Open(200000, 64, 48));
    std::vector<uint8_t> out(H264Encoder::kMaxOutput);
    const std::vector<uint8_t> px = Solid(64, 64, 1, 2, 3);
    int size = 77;
    enc.EncodeFrameH264(px.data(), 64, 64, out.data(), size);
    EXPECT_EQ(0, size);
}

TEST(H264Encoder, OddSizesEncodeTheirEvenPart)
{
    H264Encoder enc;
    ASSERT_TRUE(enc.Open(200000, 353, 197));
    std::vector<uint8_t> out(H264Encoder::kMaxOutput);
    const std::vector<uint8_t> px = Solid(353, 197, 0, 0, 255);
    int size = 0;
    enc.EncodeFrameH264(px.data(), 353, 197, out.data(), size);
    ASSERT_GT(size, 0);
    Decoder d;
    const AVFrame* f = d.Decode(out.data(), size);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(352, f->width);
    EXPECT_EQ(196, f->height);
}
