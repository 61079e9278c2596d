#include "H264Encoder.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

void RgbToYuv420(const uint8_t* rgb, int rgbStride, int width, int height, uint8_t* y, int yStride, uint8_t* u,
                 int uStride, uint8_t* v, int vStride)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* s = rgb + static_cast<size_t>(row) * rgbStride;
        uint8_t* yr = y + static_cast<size_t>(row) * yStride;
        uint8_t* ur = u + static_cast<size_t>(row / 2) * uStride;
        uint8_t* vr = v + static_cast<size_t>(row / 2) * vStride;
        for (int x = 0; x < width; ++x, s += 3) {
            const int r = s[0], g = s[1], b = s[2];
            // Arithmetic shifts of signed sums: floor, no rounding term.
            yr[x] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b) >> 8) + 16);
            ur[x / 2] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b) >> 8) + 128);
            vr[x / 2] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b) >> 8) + 128);
        }
    }
}

H264Encoder::~H264Encoder() { Close(); }

void H264Encoder::Close()
{
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool H264Encoder::Open(int bitrate, int width, int height, int fps)
{
    Close();
    width_ = width;
    height_ = height;
    fps_ = fps < 1 ? 1 : fps > kMaxFps ? kMaxFps : fps;
    nextPts_ = 0;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        std::fprintf(stderr, "Codec not found\n");
        return false;
    }
    ctx_ = avcodec_alloc_context3(codec);
    if (!ctx_) {
        std::fprintf(stderr, "Could not allocate video codec context\n");
        return false;
    }
    ctx_->codec_type = AVMEDIA_TYPE_VIDEO;
    ctx_->codec_id = AV_CODEC_ID_H264;
    ctx_->bit_rate = bitrate;
    // A one-second buffer at the bit rate: without it x264's average lets the first seconds of
    // a stream (which is all a short viewing is) run far over it.
    if (bitrate > 0) {
        ctx_->rc_max_rate = bitrate;
        ctx_->rc_buffer_size = bitrate;
    }
    ctx_->width = width & ~1;
    ctx_->height = height & ~1;
    // One tick a picture: x264's rate control and the stream's timing information both take
    // the rate from here.
    ctx_->time_base = AVRational{1, fps_};
    ctx_->framerate = AVRational{fps_, 1};
    ctx_->gop_size = 0;
    ctx_->max_b_frames = 0;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One encoder thread per stream: several streams run side by side, and this measured faster
    // than sliced threads for the small pictures the streams carry.
    ctx_->thread_count = 1;
    av_opt_set(ctx_->priv_data, "coder", "vlc", 0);
    av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx_->priv_data, "x264opts", "no-mbtree:sliced-threads:sync-lookahead=0", 0);
    if (ctx_->width < 2 || ctx_->height < 2 || avcodec_open2(ctx_, codec, nullptr) < 0) {
        std::fprintf(stderr, "Could not open codec\n");
        avcodec_free_context(&ctx_);
        return false;
    }
    frame_ = av_frame_alloc();
    if (!frame_) {
        std::fprintf(stderr, "Could not allocate video frame\n");
        avcodec_free_context(&ctx_);
        return false;
    }
    frame_->format = ctx_->pix_fmt;
    frame_->width = ctx_->width;
    frame_->height = ctx_->height;
    if (av_frame_get_buffer(frame_, 32) < 0) {
        std::fprintf(stderr, "Could not allocate raw picture buffer\n");
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
        return false;
    }
    packet_ = av_packet_alloc();
    return packet_ != nullptr;
}

void H264Encoder::EncodeFrameH264(const uint8_t* rgb, int width, int height, uint8_t* out, int& outSize)
{
    if (!IsOpen() || !packet_) return;
    if (height != height_) {
        outSize = 0;
        return;
    }
    if (av_frame_make_writable(frame_) < 0) return;
    RgbToYuv420(rgb, 3 * width, ctx_->width, ctx_->height, frame_->data[0], frame_->linesize[0], frame_->data[1],
                frame_->linesize[1], frame_->data[2], frame_->linesize[2]);
    // x264 wants rising stamps; the stream's own timing is set where the unit is handed on.
    frame_->pts = nextPts_++;
    if (avcodec_send_frame(ctx_, frame_) < 0) return;
    if (avcodec_receive_packet(ctx_, packet_) < 0) return;
    if (packet_->size >= kMaxOutput) {
        outSize = 0;
    } else {
        std::memcpy(out, packet_->data, static_cast<size_t>(packet_->size));
        outSize = packet_->size;
    }
    av_packet_unref(packet_);
}
