// Live video figures: convert+encode pictures per second of the stream encoder against
// ffmpeg's libx264 with the same options, the time a push spends encoding (inside the lane's
// output lock), and push-to-arrival latency over RTSP (TCP interleaved and UDP).
// With "rate": the bit rate a client receives against the configured one at 5, 10 and 25
// pictures a second.
//   netvideo_bench [pictures]
//   netvideo_bench rate
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "H264Encoder.h"
#include "NetVideo.h"
#include "RtspPeers.h"

using SteadyClock = std::chrono::steady_clock;

namespace {
double Ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A moving scene: gradient with a bright bar that travels, so every picture differs.
std::vector<std::vector<uint8_t>> Scene(int w, int h, int count)
{
    // All pictures are made beforehand and held in memory, so drawing them costs nothing inside
    // the timed loops. At 640x480 one takes 921,600 bytes, and 250 of them about 230 MB.
    std::vector<std::vector<uint8_t>> frames(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f) {
        std::vector<uint8_t>& px = frames[static_cast<size_t>(f)];
        px.resize(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                // The bar is 50 pixels wide and moves 7 to the left with each picture, wrapping at
                // the edge: columns 0 to 49 in picture 0, then 0 to 42 and the last 7 in picture
                // 1.
                const bool bar = ((x + 7 * f) % w) < 50;
                p[0] = bar ? 255 : static_cast<uint8_t>(x * 255 / w);
                p[1] = bar ? 255 : static_cast<uint8_t>(y * 255 / h);
                // A fine pattern of values 0 to 63 that also runs through the bar. The picture
                // number is part of it, so neighbouring pictures differ at every pixel.
                p[2] = static_cast<uint8_t>((x ^ y ^ f) & 0x3F);
            }
    }
    return frames;
}

// Nearest rank on a sorted copy: for 100 values and p 0.9, 0.9 * 99 + 0.5 = 89.6 gives index 89,
// the 90th smallest. Without values it gives 0, so a 0.0 in the table can also mean that no
// picture arrived in time.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// Needs at least one picture. The encoder and output buffer are reused throughout and the encoded
// data is dropped, so the rate covers converting and encoding only.
double OurFps(int w, int h, const std::vector<std::vector<uint8_t>>& frames, int bitrate)
{
    H264Encoder enc;
    enc.Open(bitrate, w, h);
    std::vector<uint8_t> out(H264Encoder::kMaxOutput);
    int size = 0;
    enc.EncodeFrameH264(frames[0].data(), w, h, out.data(), size);   // warm-up
    // Started after the first encode, which keeps the opening of the encoder out of the rate. 200
    // pictures in 500 ms give 400 a second.
    const auto t0 = SteadyClock::now();
    for (const auto& f : frames) enc.EncodeFrameH264(f.data(), w, h, out.data(), size);
    return frames.size() / (Ms(SteadyClock::now() - t0) / 1000.0);
}

// Times the whole ffmpeg process, with its start and the reading of the raw file. The caller
// removes the fixed part by subtracting a run over one picture.
double FfmpegSeconds(int w, int h, const std::string& raw, int count, int bitrate, const std::string& dir)
{
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const auto t0 = SteadyClock::now();
    // Raw video has no header, so size and pixel format must be given and must match what Scene
    // wrote. The null output keeps file writing out of the time, and one thread is allowed for
    // encoding.
    rtsptest::Run({"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", "5", "-i", raw,
                   "-frames:v", std::to_string(count), "-c:v", "libx264", "-preset", "ultrafast", "-tune",
                   "zerolatency", "-g", "0", "-bf", "0", "-coder", "vlc", "-b:v", std::to_string(bitrate),
                   "-x264opts", "no-mbtree:sliced-threads:sync-lookahead=0", "-threads", "1", "-pix_fmt", "yuv420p",
                   "-f", "null", "-"},
                  dir, std::chrono::minutes(10));
    return Ms(SteadyClock::now() - t0) / 1000.0;
}

// Both lists get an entry for the same pictures, so they have equal length.
struct Latency {
    std::vector<double> arrivalMs, pushMs;
};

// Pushes one picture at a time and waits for the RTP packet that ends it.
Latency Measure(NetVideo& net, int port, int w, int h, const std::vector<std::vector<uint8_t>>& frames, bool udp)
{
    Latency out;
    rtsptest::RawClient c(port);
    const std::string url = rtsptest::Url(port, "/Bench");
    // Stays -1 over TCP, where the RTP packets come through the RTSP connection and there is no
    // socket to close at the end.
    int rtp = -1;
    std::string transport = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
    if (udp) {
        rtp = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int p = 0;
        // Steps by two because RTP by convention takes an even port and RTCP the odd one after it.
        // Only the even one is bound here.
        for (p = 40000; p < 60000; p += 2) {
            a.sin_port = htons(static_cast<uint16_t>(p));
            if (bind(rtp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
        }
        // Asks for 8 MiB, since the packets of one picture can come in a burst; if the last one
        // were dropped, the picture would count as not arrived.
        const int big = 8 << 20;
        setsockopt(rtp, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        transport = "Transport: RTP/AVP;unicast;client_port=" + std::to_string(p) + "-" + std::to_string(p + 1) + "\r\n";
    }
    c.Request("DESCRIBE", url, "Accept: application/sdp\r\n");
    c.Request("SETUP", url + "/stream=0", transport);
    c.Request("PLAY", url);
    // Takes in what the server sends right after PLAY, so it is less likely to be mistaken for the
    // first picture pushed below.
    c.Drain(std::chrono::milliseconds(500));
    for (size_t i = 0; i < frames.size(); ++i) {
        // Read before the push: over TCP a picture has arrived once the count of stamps has grown
        // past this value.
        const size_t before = c.pictureStamps.size();
        const auto t0 = SteadyClock::now();
        net.PushLiveFrame("Bench", frames[i].data(), w, h);
        const auto t1 = SteadyClock::now();
        bool arrived = false;
        // Gives up on a picture after two seconds, so a lost packet cannot stall the run.
        while (!arrived && SteadyClock::now() - t0 < std::chrono::seconds(2)) {
            if (udp) {
                pollfd p{rtp, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0) continue;
                unsigned char buf[65536];
                const ssize_t n = recv(rtp, buf, sizeof buf, 0);
                // An RTP header is 12 bytes long, and the top bit of its second byte is the
                // marker, which H.264 sets on the last packet of a picture. With payload type 96
                // that byte is 0xE0 on the last packet and 0x60 on the others.
                arrived = n >= 12 && (buf[1] & 0x80);
            } else {
                c.Drain(std::chrono::seconds(2), [&] { return c.pictureStamps.size() > before; });
                arrived = c.pictureStamps.size() > before;
            }
        }
        const auto t2 = SteadyClock::now();
        // The first three pictures are left out as start-up, and so are those that timed out.
        // Arrival is counted from before the push and therefore includes the encoding.
        if (arrived && i > 2) {
            out.pushMs.push_back(Ms(t1 - t0));
            out.arrivalMs.push_back(Ms(t2 - t0));
        }
        // Fills up to 100 ms a picture, about ten a second: after 30 ms of work it sleeps 70. When
        // the work took longer the remainder is negative and the sleep returns at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(100) - (SteadyClock::now() - t0));
    }
    c.Request("TEARDOWN", url);
    if (rtp >= 0) close(rtp);
    return out;
}
}

// Pushes the scene at fps for 3 s, then for 10 s while a client plays over TCP: the bits a
// second the client receives (RTP payload and headers).
double ReceivedBitRate(NetVideo& net, int w, int h, int fps, int bitrate,
                       const std::vector<std::vector<uint8_t>>& frames)
{
    net.AddLiveStream("Rate", bitrate);
    net.SetLiveStreamSize("Rate", w, h);
    std::atomic<bool> stop{false};
    std::thread pusher([&] {
        auto next = SteadyClock::now();
        for (size_t i = 0; !stop; ++i) {
            net.PushLiveFrame("Rate", frames[i % frames.size()].data(), w, h);
            // The due time advances by a fixed step, 40,000 microseconds at 25 a second, not from
            // the moment the push ended. Encoding time and late wake-ups therefore do not slow the
            // average rate.
            next += std::chrono::microseconds(1000000 / fps);
            std::this_thread::sleep_until(next);
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const int port = net.RtspPort();
    rtsptest::RawClient c(port);
    const std::string url = rtsptest::Url(port, "/Rate");
    c.Request("DESCRIBE", url, "Accept: application/sdp\r\n");
    c.Request("SETUP", url + "/stream=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    c.Request("PLAY", url);
    // The first second of playing is received but not counted.
    c.Drain(std::chrono::seconds(1));
    const size_t before = c.rtpBytes;
    const auto t0 = SteadyClock::now();
    c.Drain(std::chrono::seconds(10));
    const double seconds = Ms(SteadyClock::now() - t0) / 1000.0;
    // Divides by the time really spent, not by the nominal 10 s. 1,250,000 bytes in 10 s are
    // 1,000,000 bit/s.
    const double bits = (c.rtpBytes - before) * 8.0 / seconds;
    c.Request("TEARDOWN", url);
    // The pusher uses net, frames and stop by reference, so it must have ended before the stream
    // is removed and this function returns.
    stop = true;
    pusher.join();
    net.RemoveLiveStream("Rate");
    return bits;
}

int RateTable(NetVideo& net)
{
    const int w = 640, h = 480;
    // 250 pictures last 10 s at 25 a second; a longer run starts the scene again.
    const auto frames = Scene(w, h, 250);
    std::printf("| pictures a second | configured bit/s | received bit/s |\n|---|---|---|\n");
    for (const int bitrate : {1000000, 200000}) {
        for (const int fps : {5, 10, 25}) {
            std::printf("| %d | %d | %.0f |\n", fps, bitrate, ReceivedBitRate(net, w, h, fps, bitrate, frames));
            // Each row takes about 14 s, so it is shown as soon as it is ready.
            std::fflush(stdout);
        }
    }
    net.RemoveAllLiveStreams();
    net.StopRtspServer();
    return 0;
}

// Both modes share one server on the loopback address. The normal run takes each size through
// three steps: our encoder alone, ffmpeg on the same pictures from a file, then a live stream
// measured over TCP and after that over UDP.
int main(int argc, char** argv)
{
    rtsptest::TempDir tmp;
    RtspSettings s;
    s.address = "127.0.0.1";
    // Port 0 lets the system pick a free port, which is why the clients ask RtspPort for the real
    // one.
    s.port = 0;
    NetVideo net(s);
    net.StartRtspServer();
    while (!net.RtspServerRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (argc > 1 && std::string(argv[1]) == "rate") return RateTable(net);
    // At least 10 pictures, also when the argument is not a number: the ffmpeg rate needs more
    // than one and the latency more than the three it leaves out.
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;

    std::printf("| size | ours pictures/s | ffmpeg libx264 pictures/s | push (encode) ms median / p90 | "
                "TCP arrival ms median / p90 | UDP arrival ms median / p90 |\n|---|---|---|---|---|---|\n");
    const struct {
        int w, h, bitrate;
    } sizes[] = {{640, 480, 1000000}, {1280, 720, 2000000}};
    for (const auto& z : sizes) {
        const auto frames = Scene(z.w, z.h, count);
        const double ours = OurFps(z.w, z.h, frames, z.bitrate);

        const std::string raw = tmp.path + "/frames.rgb";
        {
            std::ofstream f(raw, std::ios::binary);
            for (const auto& fr : frames) f.write(reinterpret_cast<const char*>(fr.data()), fr.size());
        }
        const double all = FfmpegSeconds(z.w, z.h, raw, count, z.bitrate, tmp.path);
        const double one = FfmpegSeconds(z.w, z.h, raw, 1, z.bitrate, tmp.path);
        // The difference of the two runs is the time for count - 1 pictures, without the start of
        // the process. With 2.10 s for 200 pictures and 0.11 s for one, 199 / 1.99 gives 100 a
        // second.
        const double theirs = (count - 1) / (all - one);

        net.AddLiveStream("Bench", z.bitrate);
        net.SetLiveStreamSize("Bench", z.w, z.h);
        // At most 100 pictures, about 10 s for each transport at the pace Measure keeps.
        const std::vector<std::vector<uint8_t>> some(frames.begin(), frames.begin() + std::min(count, 100));
        const Latency tcp = Measure(net, net.RtspPort(), z.w, z.h, some, false);
        const Latency udp = Measure(net, net.RtspPort(), z.w, z.h, some, true);
        net.RemoveLiveStream("Bench");
        // The push column pools the pushes of both runs, while the arrival times stay apart by
        // transport.
        std::vector<double> push = tcp.pushMs;
        push.insert(push.end(), udp.pushMs.begin(), udp.pushMs.end());
        std::printf("| %dx%d | %.0f | %.0f | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f |\n", z.w, z.h, ours, theirs,
                    Percentile(push, 0.5), Percentile(push, 0.9), Percentile(tcp.arrivalMs, 0.5),
                    Percentile(tcp.arrivalMs, 0.9), Percentile(udp.arrivalMs, 0.5), Percentile(udp.arrivalMs, 0.9));
        std::fflush(stdout);
    }
    net.RemoveAllLiveStreams();
    net.StopRtspServer();
    return 0;
}
