#include "MyDeviceSource.h"

#include <algorithm>
#include <cstdio>

#include <gst/app/gstappsrc.h>

#include "platform/Tick.h"

namespace {
// Rate statistics are printed every this many milliseconds.
constexpr uint32_t kRatePeriodMs = 5000;
constexpr GstClockTime kMinStep = GST_MSECOND;

GstRTSPFilterResult CountTransport(GstRTSPStream*, GstRTSPStreamTransport*, gpointer count)
{
    ++*static_cast<int*>(count);
    return GST_RTSP_FILTER_KEEP;
}
}

MyDeviceSource::MyDeviceSource(const std::string& name, GstElement* appsrc, GstRTSPStream* stream, int width,
                               int height, int bitrate, int fps, LiveSourceCounters* counters, Clock* stampClock)
    : name_(name), counters_(counters), stampClock_(stampClock), bitrate_(bitrate), width_(width), height_(height),
      appsrc_(GST_ELEMENT(gst_object_ref(appsrc))),
      stream_(stream ? GST_RTSP_STREAM(gst_object_ref(stream)) : nullptr), fps_(fps > 0 ? fps : H264Encoder::kDefaultFps),
      out_(H264Encoder::kMaxOutput)
{
    encoder_.Open(bitrate_, width_, height_, fps_);
    rateTick_ = TickCount();
    ++counters_->sources;
}

MyDeviceSource::~MyDeviceSource()
{
    if (stream_) gst_object_unref(stream_);
    gst_object_unref(appsrc_);
}

bool MyDeviceSource::EncodingWanted()
{
    if (closed_) return false;
    if (preparing_) return true;
    // The stream's transport list holds the active ones only: a PAUSE takes its transport out.
    int count = 0;
    if (stream_) g_list_free(gst_rtsp_stream_transport_filter(stream_, CountTransport, &count));
    return count > 0;
}

void MyDeviceSource::PushPicture(const unsigned char* pixels, int width, int height)
{
    std::lock_guard<std::mutex> l(mutex_);
    pushed_ = true;
    if (!EncodingWanted()) return;
    EncodeLocked(pixels, width, height);
}

bool MyDeviceSource::FeedGrey()
{
    std::lock_guard<std::mutex> l(mutex_);
    if (closed_ || pushed_) return false;
    if (!EncodingWanted()) return true;
    if (grey_.empty()) grey_.assign(static_cast<size_t>(width_) * height_ * 3, 128);
    EncodeLocked(grey_.data(), width_, height_);
    return true;
}

void MyDeviceSource::SetPictureRate(int fps)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (fps > 0) fps_ = std::min(fps, H264Encoder::kMaxFps);
}

void MyDeviceSource::SetPrepared()
{
    std::lock_guard<std::mutex> l(mutex_);
    preparing_ = false;
}

void MyDeviceSource::Close()
{
    std::lock_guard<std::mutex> l(mutex_);
    closed_ = true;
    encoder_.Close();
}

void MyDeviceSource::EncodeLocked(const unsigned char* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0) return;
    if (width != encoder_.Width() || height != encoder_.Height()) {
        // The encoder follows the size of the pictures themselves.
        std::fprintf(stderr, "Restart avcodec\n");
        encoder_.Open(bitrate_, width, height, fps_);
    } else if (fps_ != encoder_.Fps()) {
        std::fprintf(stderr, "Stream %s: encoding at %d pictures a second\n", name_.c_str(), fps_);
        encoder_.Open(bitrate_, width, height, fps_);
    }
    if (!encoder_.IsOpen()) return;
    int size = 0;
    encoder_.EncodeFrameH264(pixels, width, height, out_.data(), size);
    if (size <= 0) return;
    ++counters_->encoded;
    Send(out_.data(), size);

    ++ratePictures_;
    rateBytes_ += size;
    const uint32_t now = TickCount();
    const uint32_t elapsed = TickElapsed(rateTick_, now);
    if (elapsed > kRatePeriodMs) {
        std::fprintf(stderr, "Stream %s: %d pictures, %ld bit/s\n", name_.c_str(), ratePictures_,
                     static_cast<long>(rateBytes_ * 8000.0 / elapsed));
        rateTick_ = now;
        ratePictures_ = 0;
        rateBytes_ = 0;
    }
}

void MyDeviceSource::Send(const uint8_t* unit, int size)
{
    // Stamps in the running time of this media, so the payloader and the server's sinks see
    // the pictures as they happen; never going back, whatever the clock does. The running time
    // is read only while the media plays steadily: while it prerolls or changes state, its clock
    // and base time disagree (a new clock with the base time still 0 gives a stamp hours ahead,
    // and the server's sinks would hold every picture until then).
    const GstClockTime pts = CaptureTime(stamped_ ? lastPts_ + kMinStep : 0);
    GstBuffer* buffer = gst_buffer_new_memdup(unit, static_cast<gsize>(size));
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = stamped_ ? pts - lastPts_ : GST_CLOCK_TIME_NONE;
    lastPts_ = pts;
    stamped_ = true;
    // Never blocks: with 300000 bytes waiting, appsrc drops the newest unit.
    gst_app_src_push_buffer(GST_APP_SRC(appsrc_), buffer);
}

GstClockTime MyDeviceSource::CaptureTime(GstClockTime earliest)
{
    if (stampClock_) {
        const uint32_t now = stampClock_->Tick();
        if (!stamped_) firstTick_ = now;
        const GstClockTime t = static_cast<GstClockTime>(TickElapsed(firstTick_, now)) * GST_MSECOND;
        return t > earliest ? t : earliest;
    }
    GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(appsrc_, &state, &pending, 0);
    if (!stamped_ || state != GST_STATE_PLAYING || pending != GST_STATE_VOID_PENDING) return earliest;
    GstClock* clock = gst_element_get_clock(appsrc_);
    if (!clock) return earliest;
    const GstClockTime now = gst_clock_get_time(clock);
    const GstClockTime base = gst_element_get_base_time(appsrc_);
    gst_object_unref(clock);
    // The picture held back while the media prerolled goes out at PLAY, when the running time
    // has started again: the next one still comes after it, by a step a recorder can tell.
    return now > base && now - base > earliest ? now - base : earliest;
}
