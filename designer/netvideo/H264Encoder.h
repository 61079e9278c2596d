#pragma once
// One libx264 encoder for the live streams: integer RGB to YUV 4:2:0 and one access unit per
// picture, every picture an IDR with its parameter sets in band (a joining viewer decodes at once).
#include <cstdint>
#include "DorvApi.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Integer RGB24 to planar YUV 4:2:0 over width x height pixels; rgbStride bytes a source row.
// Every pixel writes its chroma sample, so a 2 x 2 block keeps the chroma of its bottom-right pixel.
DORV_API void RgbToYuv420(const uint8_t* rgb, int rgbStride, int width, int height, uint8_t* y, int yStride, uint8_t* u,
                 int uStride, uint8_t* v, int vStride);

class DORV_API H264Encoder {
public:
    // Largest access unit kept; a bigger one is dropped.
    static constexpr int kMaxOutput = 300000;
    // The rate a device describes until pictures are counted.
    static constexpr int kDefaultFps = 25;
    static constexpr int kMaxFps = 120;

    H264Encoder() = default;
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // Opens for pictures of width x height (odd sizes lose their last column or row: 4:2:0
    // needs even ones) arriving fps a second: the rate control spends the bit rate over that
    // many pictures, and the parameter sets carry it (frame rate, level). False, with a message
    // on the error stream, when it cannot.
    bool Open(int bitrate, int width, int height, int fps = kDefaultFps);
    void Close();
    bool IsOpen() const { return ctx_ != nullptr && frame_ != nullptr; }
    // The picture size it was opened for.
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Fps() const { return fps_; }

    // Converts and encodes one picture (rows of exactly 3 x width bytes). outSize becomes the
    // access unit's length (start codes included); 0 when the height does not match or the unit
    // is too big; unchanged when the encoder gives nothing.
    void EncodeFrameH264(const uint8_t* rgb, int width, int height, uint8_t* out, int& outSize);

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int width_ = 0, height_ = 0, fps_ = 0;
    int64_t nextPts_ = 0;
};
