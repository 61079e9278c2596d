/*
 * Reads an RTSP stream on its own thread and publishes the decoded pictures as packed RGB24. Run
 * starts Entry, which alternates Connect and a ten-second wait until Stop sets stop_. Connect
 * opens the input, picks the first video stream and decodes its packets, while a local Connection
 * converts the frames and owns the FFmpeg objects. FFmpeg polls Interrupt during blocking calls,
 * so a stop, a stall or a refused redirect can end them. The public lock guards picture, width,
 * height and newFrame against the consumer's thread.
 */
#include "H264Client.h"
#include "CameraLimits.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

// Brings addresses to one form so that Interrupt can compare them as text: host CAM without a port
// and host cam with port 554 both give cam:554. Names are not resolved, so a host name and its
// numeric address count as different.
std::string RtspAuthority(const std::string& address)
{
    char proto[16], auth[512], host[512], path[1024];
    int port = -1;
    av_url_split(proto, sizeof proto, auth, sizeof auth, host, sizeof host, &port, path, sizeof path, address.c_str());
    if (!host[0]) return std::string();
    std::string h = host;
    for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h + ":" + std::to_string(port < 0 ? 554 : port);
}

// authority_ is computed from full_, which works because full_ is declared earlier in the class;
// members are initialised in declaration order.
H264Client::H264Client(std::string fullAddress, std::string shownAddress, Clock& clock)
    : full_(std::move(fullAddress)), shown_(std::move(shownAddress)), clock_(clock), authority_(RtspAuthority(full_)),
      maxPixels_(CameraMaxPixels())
{
}

H264Client::~H264Client() { Stop(); }

// Does nothing until Stop has joined the previous thread. stop_ is cleared before the new thread
// starts, otherwise a restart after Stop would end at once.
void H264Client::Run()
{
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Entry(); });
}

// The flag must be set before the join, since it is what makes the reader loop end. Repeated calls
// are harmless: a joined thread is no longer joinable.
void H264Client::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

int H264Client::Interrupt(void* self)
{
    auto* c = static_cast<H264Client*>(self);
    // FFmpeg follows an RTSP redirect with the credentials of the first address and answers
    // the new server's challenge with them. A redirect to another host or port is refused
    // before its connection is made: the credentials are only for the camera they name.
    if (c->opening_ && c->opening_->url && !c->authority_.empty() &&
        RtspAuthority(c->opening_->url) != c->authority_) {
        // Lets Connect tell a refused redirect from other failed opens, as FFmpeg's result alone
        // does not.
        c->redirectRefused_ = true;
        return 1;
    }
    // A stop request ends a blocked call at once; otherwise 5 s without progress do.
    return c->stopping() || TickElapsed(c->progress_.load(), c->clock_.Tick()) > kStallLimitMs;
}

// Sleeps 100 times 100 ms, so a stop is noticed after one step instead of the full 10 s. False
// means a stop was requested.
bool H264Client::Wait10s()
{
    for (int i = 0; i < kRetrySteps; ++i) {
        if (stopping()) return false;
        clock_.SleepMs(100);
    }
    return !stopping();
}

void H264Client::Entry()
{
    std::fprintf(stderr, "Start RTSPClient\n");
    {
        // Clears what an earlier run left, so that consumers do not take an old picture for a new
        // one.
        std::lock_guard<std::mutex> l(lock);
        picture.clear();
        width = height = 0;
        newFrame = false;
    }
    static std::once_flag networkInit;
    std::call_once(networkInit, [] { avformat_network_init(); });
    clock_.SleepMs(250);
    while (!stopping()) {
        const bool announce = Connect();
        if (!Wait10s()) break;
        // False only leaves out the restart line; the loop reconnects either way.
        if (announce) {
            std::printf("Restart RTSP %s\n", shown_.c_str());
            std::fflush(stdout);
        }
    }
}

namespace {
// The FFmpeg objects of one connection, released in one place whatever step failed.
struct Connection {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<unsigned char> rgb;
    int scaledWidth = 0, scaledHeight = 0, scaledFormat = -1;

    // The free functions accept null, so a connection that failed halfway takes the same path as a
    // complete one.
    ~Connection()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (fmt) avformat_close_input(&fmt);
    }

    // The scaler and the RGB buffer follow the size of the decoded picture.
    bool Convert(const AVFrame* f)
    {
        if (f->width != scaledWidth || f->height != scaledHeight || f->format != scaledFormat || !scaler) {
            sws_freeContext(scaler);
            scaler = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                    AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
            // Alignment 1 means rows without padding: 640x480 needs 921600 bytes, matching the 3 x
            // width line size given to sws_scale.
            const int size = av_image_get_buffer_size(AV_PIX_FMT_RGB24, f->width, f->height, 1);
            if (!scaler || size <= 0) {
                // A zero size matches no decoded frame, so the next call tries to build the scaler
                // again.
                scaledWidth = scaledHeight = 0;
                return false;
            }
            rgb.assign(static_cast<size_t>(size), 0);
            scaledWidth = f->width;
            scaledHeight = f->height;
            scaledFormat = f->format;
        }
        uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
        int dstLines[4] = {3 * f->width, 0, 0, 0};
        sws_scale(scaler, f->data, f->linesize, 0, f->height, dst, dstLines);
        return true;
    }
};
}  // namespace

// Returns false while opening, reading stream info or finding a video stream fails, and true for
// every end after that.
bool H264Client::Connect()
{
    ++connections_;
    Connection c;
    // Without this, the 10 s retry wait would already exceed the 5 s stall limit and Interrupt
    // would abort the new open immediately.
    Touch();
    c.fmt = avformat_alloc_context();
    if (!c.fmt) return false;
    c.fmt->interrupt_callback.callback = &H264Client::Interrupt;
    c.fmt->interrupt_callback.opaque = this;
    std::printf("Open input %s\n", shown_.c_str());
    std::fflush(stdout);
    redirectRefused_ = false;
    // Set only during the open, so Interrupt compares hosts in that phase alone.
    opening_ = c.fmt;
    const int opened = avformat_open_input(&c.fmt, full_.c_str(), nullptr, nullptr);   // frees the context on failure
    opening_ = nullptr;
    if (redirectRefused_) {
        ++refusedRedirects_;
        std::fprintf(stderr, "STREAMEYE: %s redirects to another host or port: not followed\n", shown_.c_str());
    }
    if (opened < 0) {
        std::fprintf(stderr, "Uri not found, wait 30 sec\n");
        return false;
    }
    std::fprintf(stderr, "RTSPSTREAM: Stream correctly opened\n");
    Touch();
    if (avformat_find_stream_info(c.fmt, nullptr) < 0) {
        std::printf("%s Errore stream info\n", shown_.c_str());
        std::fflush(stdout);
        return false;
    }
    int video = -1;
    for (unsigned i = 0; i < c.fmt->nb_streams; ++i) {
        if (c.fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            video = static_cast<int>(i);
            break;
        }
    }
    if (video < 0) return false;
    Touch();
    const AVCodecParameters* par = c.fmt->streams[video]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) {
        std::fprintf(stderr, "STREAMEYE: Cannot open stream %s, cannot find decoder\n", shown_.c_str());
        return true;
    }
    c.codec = avcodec_alloc_context3(decoder);
    if (!c.codec || avcodec_parameters_to_context(c.codec, par) < 0 || avcodec_open2(c.codec, decoder, nullptr) < 0) {
        std::fprintf(stderr, "STREAMEYE: Cannot open stream %s, cannot open decoder\n", shown_.c_str());
        return true;
    }
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    std::fprintf(stderr, "CODECCTX1 WIDTH:%d HEIGHT:%d\n", c.codec->width, c.codec->height);
    // Only checks that the announced size is usable; Convert sizes the real buffer from each
    // decoded frame.
    const int bytes = av_image_get_buffer_size(AV_PIX_FMT_RGB24, c.codec->width, c.codec->height, 1);
    std::fprintf(stderr, "CODECCTX2 WIDTH:%d HEIGHT:%d\n", c.codec->width, c.codec->height);
    if (bytes < 0 || !c.frame || !c.packet) {
        std::fprintf(stderr, "Error alloc bytes\n");
        return true;
    }

    // Counts consecutive failures: nine followed by an accepted packet start again from 0, while
    // ten in a row end the connection.
    int failed = 0;
    bool tooLargeReported = false;
    while (!stopping() && failed < kMaxFailedDecodes) {
        // Restarts the stall limit for each read, so a long session is not cut off while packets
        // keep arriving.
        Touch();
        if (av_read_frame(c.fmt, c.packet) < 0) break;   // includes the interrupt
        Touch();
        if (c.packet->stream_index == video) {
            if (avcodec_send_packet(c.codec, c.packet) < 0) {
                ++failed;
                std::printf("%s Error decoding video NUMERR: %d\n", shown_.c_str(), failed);
                std::fflush(stdout);
            } else {
                failed = 0;
                // One packet can yield no frame or several, so the decoder is drained before the
                // next packet.
                while (avcodec_receive_frame(c.codec, c.frame) == 0) {
                    // A picture above the limit is dropped before anything is allocated for it.
                    const bool tooLarge = std::int64_t(c.frame->width) * c.frame->height > maxPixels_;
                    if (tooLarge) ++droppedPictures_;
                    if (tooLarge && !tooLargeReported) {
                        std::fprintf(stderr, "STREAMEYE: %s picture %dx%d above the limit: dropped\n", shown_.c_str(),
                                     c.frame->width, c.frame->height);
                        tooLargeReported = true;
                    }
                    // Conversion runs before the lock is taken, so consumers wait only for the
                    // copy.
                    if (!tooLarge && c.Convert(c.frame)) {
                        std::lock_guard<std::mutex> l(lock);
                        // The published size changes together with its picture.
                        picture.assign(c.rgb.begin(), c.rgb.end());
                        width = c.scaledWidth;
                        height = c.scaledHeight;
                        newFrame = true;
                    }
                    av_frame_unref(c.frame);
                }
            }
        }
        // Releases the packet's data before the next read reuses it, for packets of other streams
        // too.
        av_packet_unref(c.packet);
    }
    std::printf("Error acquiring stream %s\n", shown_.c_str());
    std::fflush(stdout);
    std::lock_guard<std::mutex> l(lock);
    // An empty picture tells consumers that the stream is gone; width and height keep their last
    // values.
    picture.clear();
    newFrame = false;
    return true;
}
