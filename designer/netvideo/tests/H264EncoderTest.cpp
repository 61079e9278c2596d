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

// A busy picture that moves with i: a diagonal ramp, a sliding bar and fine noise, so that
// every picture costs bits.
std::vector<uint8_t> Busy(int w, int h, int i)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    uint32_t seed = 12345u + static_cast<uint32_t>(i);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            const int bar = ((x + 8 * i) / 16) % 2 ? 200 : 40;
            p[0] = static_cast<uint8_t>((x + y + 4 * i) & 0xFF);
            p[1] = static_cast<uint8_t>(bar + (seed >> 29));
            p[2] = static_cast<uint8_t>((y * 2 + (seed >> 29)) & 0xFF);
        }
    }
    return px;
}

// The level_idc and the frame rate of the timing information of the first sequence parameter
// set of an access unit, read with libavcodec's own parser.
struct SpsFacts {
    int level = 0;
    AVRational rate{0, 1};
};
SpsFacts ParseSps(const uint8_t* unit, int size);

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

SpsFacts ParseSps(const uint8_t* unit, int size)
{
    SpsFacts f;
    AVCodecContext* ctx = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    avcodec_open2(ctx, avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    av_new_packet(packet, size);
    std::copy(unit, unit + size, packet->data);
    if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
        f.level = ctx->level;
        f.rate = ctx->framerate;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return f;
}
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

// Whether a level's limits admit that size, rate and bit rate (the standard's Table A-1 for
// the Baseline profile: macroblocks a second, macroblocks a picture, kbit/s).
bool LevelFits(int level, int w, int h, int fps, int bitrate)
{
    struct Limit {
        int level;
        long mbps, frame, kbps;
    } limits[] = {{10, 1485, 99, 64},       {11, 3000, 396, 192},    {12, 6000, 396, 384},
                  {13, 11880, 396, 768},    {20, 11880, 396, 2000},  {21, 19800, 792, 4000},
                  {22, 20250, 1620, 4000},  {30, 40500, 1620, 10000}, {31, 108000, 3600, 14000},
                  {32, 216000, 5120, 20000}, {40, 245760, 8192, 20000}};
    const long frame = static_cast<long>((w + 15) / 16) * ((h + 15) / 16);
    for (const Limit& l : limits)
        if (l.level == level) return frame <= l.frame && frame * fps <= l.mbps && bitrate <= l.kbps * 1000;
    return false;
}

TEST(H264Encoder, KeepsTheBitRateAndCarriesTheRateAndALevelThatFitsIt)
{
    // Two seconds of pictures at each rate: the bytes stay near the bit rate, and the parameter
    // sets name that rate and a level whose limits admit the stream.
    struct Case {
        int w, h, fps, bitrate;
    } cases[] = {
        {320, 240, 25, 200000},
        {640, 480, 25, 200000},
        {320, 240, 5, 200000},
        {640, 480, 10, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.fps << "/s, " << c.bitrate << " bit/s");
        H264Encoder enc;
        ASSERT_TRUE(enc.Open(c.bitrate, c.w, c.h, c.fps));
        std::vector<uint8_t> out(H264Encoder::kMaxOutput);
        long bytes = 0;
        SpsFacts sps;
        for (int i = 0; i < 2 * c.fps; ++i) {
            const std::vector<uint8_t> px = Busy(c.w, c.h, i);
            int size = 0;
            enc.EncodeFrameH264(px.data(), c.w, c.h, out.data(), size);
            ASSERT_GT(size, 0);
            if (i == 0) sps = ParseSps(out.data(), size);
            bytes += size;
        }
        const double budget = c.bitrate / 8.0 * 2;
        EXPECT_LE(bytes, 1.5 * budget);
        EXPECT_GE(bytes, budget / 4);   // not starved either
        EXPECT_EQ(c.fps, sps.rate.den ? sps.rate.num / sps.rate.den : 0);
        EXPECT_TRUE(LevelFits(sps.level, c.w, c.h, c.fps, c.bitrate)) << "level " << sps.level;
    }
}
