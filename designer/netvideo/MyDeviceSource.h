#pragma once
// The encoder of one prepared RTSP media: the stream's LiveFrameSink while the media lives.
// Pictures pushed by grab and lane threads are encoded on the pushing thread, one access unit
// per buffer into the media's appsrc (h264parse and rtph264pay do the rest). It encodes only
// while the media is preparing or has an active transport, so nobody playing costs nothing.
// The encoder runs at the rate the registry counts for the stream, reopened when it changes.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include "H264Encoder.h"
#include "platform/Tick.h"
#include "LiveStreamRegistry.h"

// Counts kept across all sources of a server (benchmarks and tests read them).
struct LiveSourceCounters {
    std::atomic<long> sources{0};    // sources ever created
    std::atomic<long> encoded{0};    // pictures encoded
};

class MyDeviceSource : public LiveFrameSink {
public:
    // appsrc and stream are referenced for the source's life. Pictures are stamped with the
    // media's running time, or with stampClock's time since the first picture when given.
    MyDeviceSource(const std::string& name, GstElement* appsrc, GstRTSPStream* stream, int width, int height,
                   int bitrate, int fps, LiveSourceCounters* counters, Clock* stampClock = nullptr);
    ~MyDeviceSource() override;

    void Encode(const unsigned char* pixels, int width, int height) override { PushPicture(pixels, width, height); }
    // From the next picture on the encoder runs at this rate (0: its default).
    void SetPictureRate(int fps) override;
    // Rows of exactly 3 x width bytes; read only during the call.
    void PushPicture(const unsigned char* pixels, int width, int height);
    // Before the first push a grey picture of the stream's size keeps the media answering
    // (a description needs the stream's parameter sets). False once pictures come or it closed.
    bool FeedGrey();
    // The media finished preparing: from now on only active transports make it encode.
    void SetPrepared();
    // The media is gone: nothing more is encoded.
    void Close();

private:
    bool EncodingWanted();
    void EncodeLocked(const unsigned char* pixels, int width, int height);
    void Send(const uint8_t* unit, int size);
    GstClockTime CaptureTime(GstClockTime earliest);

    const std::string name_;
    LiveSourceCounters* counters_;
    Clock* const stampClock_;
    uint32_t firstTick_ = 0;
    std::mutex mutex_;   // the encoder, the timing and the flags below
    H264Encoder encoder_;
    const int bitrate_;
    const int width_, height_;
    GstElement* appsrc_;
    GstRTSPStream* stream_;
    bool preparing_ = true;
    bool closed_ = false;
    bool pushed_ = false;
    bool stamped_ = false;
    GstClockTime lastPts_ = 0;
    int fps_;   // the rate the encoder is wanted at
    uint32_t rateTick_ = 0;
    int ratePictures_ = 0;
    long rateBytes_ = 0;
    std::vector<uint8_t> out_;    // one access unit
    std::vector<uint8_t> grey_;
};
