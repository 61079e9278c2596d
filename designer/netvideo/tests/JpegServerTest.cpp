/*
 * Exercises the JPEG picture server from its plain functions up to a live TCP connection. Size
 * choice, header bytes, message building and the picture queue are called directly with known
 * values; after that a StreamThread is run and its output is read back over loopback. Most socket
 * tests go through Served, which starts a server and connects one client, and through its Message,
 * which takes one message off the wire. The server reaches its states in its own time, so a bound
 * port, an accepted client or a dropped one is polled for with WaitFor before the next step relies
 * on it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "JpegMessage.h"
#include "StreamThread.h"

using namespace std::chrono_literals;

namespace {
// Tests the condition about every 5 ms, the first time before looking at the clock, so one that
// already holds succeeds whatever the limit. The condition may run many times; some tests rely on
// this and push a picture in each round.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Returns a blocking socket that the caller must close, or -1 with nothing left open.
int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly n bytes (or fewer when the limit passes or the peer closes).
std::vector<uint8_t> ReadBytes(int fd, size_t n, std::chrono::milliseconds limit = 20s)
{
    std::vector<uint8_t> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < n) {
        // The time left is worked out again in each round, so the limit covers the whole read and
        // not each recv. Less than a millisecond left is cut to 0 and ends the read.
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) break;
        uint8_t buf[8192];
        // Asks for no more than is still missing, so bytes of a following message stay in the
        // socket for the next call.
        const ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

// cv::Mat takes rows before columns, hence h before w. The channels are stored in the order given,
// here red first, while OpenCV's JPEG functions work with blue first.
cv::Mat Solid(int w, int h, cv::Scalar rgb) { return cv::Mat(h, w, CV_8UC3, rgb); }

// A server on a free port of 127.0.0.1 with one client connected.
struct Served {
    explicit Served(int sizeMode)
    {
        // Address and size mode are set before Run, so the server starts with them.
        server.address = "127.0.0.1";
        server.sizeMode = sizeMode;
        server.Run();
        WaitFor([&] { return server.BoundPort() > 0; });
        client = Connect(server.BoundPort());
        // connect can succeed as soon as the kernel has finished the handshake, before the server
        // has taken the client. Without this wait an early AddImage could still answer -3.
        WaitFor([&] { return server.Connected(); });
    }
    ~Served()
    {
        // A test that closes the client itself sets it to -1, so that a descriptor number since
        // reused is not closed here.
        if (client >= 0) close(client);
        server.Delete();
    }
    // One whole message: header, JPEG and end bytes; the JPEG length is read from the
    // header's 16 bits, so the pictures here stay below 64 KB.
    std::vector<uint8_t> Message()
    {
        std::vector<uint8_t> m = ReadBytes(client, 12);
        // A short header is returned as it is, so callers check the size before they index into
        // the message.
        if (m.size() < 12) return m;
        // High byte first: 0x12 and 0x34 give 0x1234 = 4660, and 4662 more bytes are read with the
        // two end bytes.
        const size_t len = (static_cast<size_t>(m[8]) << 8) | m[9];
        const std::vector<uint8_t> rest = ReadBytes(client, len + 2);
        m.insert(m.end(), rest.begin(), rest.end());
        return m;
    }
    StreamThread server;
    int client = -1;
};
}

TEST(JpegServerSize, PicturesAreScaledToTheModesWidthKeepingTheAspect)
{
    // Mode 0 gives width 352 and mode 1 width 704, enlarging smaller pictures too; 2 and -1 keep
    // the size. 704x576 in mode 0 gives 576 * 352 / 704 = 288 rows. For 1280x720 the exact
    // quotients are 198 and 396, but the expected rows are 197 and 395, so a change of rounding
    // shows up here.
    struct Case {
        int mode, w, h, ow, oh;
    } cases[] = {
        {0, 1280, 720, 352, 197}, {1, 1280, 720, 704, 395}, {0, 704, 576, 352, 288},
        {1, 352, 288, 704, 576},  {2, 1280, 720, 1280, 720}, {-1, 33, 17, 33, 17},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        JpegSendSize(c.mode, c.w, c.h, w, h);
        EXPECT_EQ(c.ow, w) << c.mode << " " << c.w << "x" << c.h;
        EXPECT_EQ(c.oh, h) << c.mode << " " << c.w << "x" << c.h;
    }
}

TEST(JpegServerMessage, HeaderCarriesCenturyZeroBasedMonthAndTheLow16BitsOfTheLength)
{
    std::tm t{};
    t.tm_year = 2017 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    uint8_t h[12];
    // 70000 is 0x11170; its low 16 bits are 0x1170, sent as 0x11 and 0x70. The year 2017 is sent
    // as 2017 / 100 = 20, and January as 0.
    JpegMessageHeader(t, 70000, h);
    const uint8_t want[12] = {0x20, 0xAA, 20, 0, 31, 23, 59, 58, 0x11, 0x70, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(want[i], h[i]) << "byte " << i;
    JpegMessageHeader(t, 0x1234, h);
    EXPECT_EQ(0x12, h[8]);
    EXPECT_EQ(0x34, h[9]);
}

TEST(JpegServerMessage, PicturesThatCannotBeSentAreRefused)
{
    std::tm t{};
    std::vector<uint8_t> m;
    EXPECT_EQ(-1, BuildJpegMessage(0, cv::Mat(), t, m));
    EXPECT_EQ(-1, BuildJpegMessage(0, cv::Mat(4, 4, CV_8UC2, cv::Scalar(1, 2)), t, m));
    EXPECT_EQ(-1, BuildJpegMessage(0, cv::Mat(4, 4, CV_16UC3, cv::Scalar(1, 2, 3)), t, m));
    // The same vector went through all three refusals, so a refused picture must leave the output
    // untouched.
    EXPECT_TRUE(m.empty());
    // Grey and RGBA pictures are sent as colour JPEGs.
    for (int channels : {1, 4}) {
        // Mode 2 keeps the 8x8 size. The decode below strips the 12 header bytes and the 2 end
        // bytes, and IMREAD_UNCHANGED keeps the channel count of the file, so a grey JPEG would
        // not pass as colour.
        ASSERT_EQ(1, BuildJpegMessage(2, cv::Mat(8, 8, CV_8UC(channels), cv::Scalar::all(200)), t, m));
        const cv::Mat back = cv::imdecode(std::vector<uint8_t>(m.begin() + 12, m.end() - 2), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(3, back.channels());
        // JPEG is lossy, so the value may move a little.
        EXPECT_NEAR(200, back.at<cv::Vec3b>(4, 4)[0], 3);
    }
}

TEST(JpegServerQueue, RefusesWithoutClientBadPicturesAndAFourthPicture)
{
    PictureQueue q;
    // 64 bytes, enough for 4x4 pixels of four channels. Five channels would need 80, so that case
    // has to be refused on its channel count without reading the pixels.
    const std::vector<uint8_t> px(4 * 4 * 4, 7);
    EXPECT_EQ(-3, q.Add(false, px.data(), 4, 4, 3));
    EXPECT_TRUE(q.Empty());
    struct Bad {
        const uint8_t* p;
        int w, h, ch;
    } bad[] = {{nullptr, 4, 4, 3}, {px.data(), 0, 4, 3}, {px.data(), 4, 0, 3}, {px.data(), -1, 4, 3},
               {px.data(), 4, 4, 2}, {px.data(), 4, 4, 5}};
    for (const Bad& b : bad) EXPECT_EQ(-1, q.Add(true, b.p, b.w, b.h, b.ch)) << b.w << "x" << b.h << "x" << b.ch;
    // Three different channel counts fill the queue and mark the order: the grey picture went in
    // first and must be the oldest.
    for (int ch : {1, 3, 4}) EXPECT_EQ(1, q.Add(true, px.data(), 4, 4, ch));
    EXPECT_EQ(-2, q.Add(true, px.data(), 4, 4, 3));
    ASSERT_EQ(3u, q.Size());
    EXPECT_EQ(1, q.Oldest().image.channels());   // oldest first, the refused one not added
    q.DropOldest();
    EXPECT_EQ(1, q.Add(true, px.data(), 4, 4, 3));
}

TEST(JpegServer, WithoutAClientNothingIsQueued)
{
    StreamThread server;
    server.address = "127.0.0.1";
    server.Run();
    ASSERT_TRUE(WaitFor([&] { return server.BoundPort() > 0; }));
    const cv::Mat red = Solid(64, 48, cv::Scalar(255, 0, 0));
    // The picture itself is valid, so -3 can only stand for the absent client.
    EXPECT_EQ(-3, server.AddImage(red.data, 64, 48, 3));
    server.Delete();
}

TEST(JpegServer, SendsOneMessageByteForByte)
{
    Served s(2);
    const cv::Mat red = Solid(64, 48, cv::Scalar(255, 0, 0));
    // These two times enclose the AddImage call alone, so the header must carry the time the
    // picture was handed over, even if it is sent later.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(1, s.server.AddImage(red.data, 64, 48, 3));
    const std::time_t after = std::time(nullptr);
    const std::vector<uint8_t> m = s.Message();

    std::vector<uint8_t> jpeg;
    cv::Mat bgr;
    // The reference is encoded here from the same pixels by the same library with default
    // settings, which is why the bytes can be compared exactly.
    cv::cvtColor(red, bgr, cv::COLOR_RGB2BGR);
    ASSERT_TRUE(cv::imencode(".jpg", bgr, jpeg));
    ASSERT_EQ(jpeg.size() + 14, m.size());
    EXPECT_EQ(0x20, m[0]);
    EXPECT_EQ(0xAA, m[1]);
    bool timeMatches = false;
    // The second may change during the call, so each second from before to after is accepted, but
    // all six fields must match the same one.
    for (std::time_t t = before; t <= after; ++t) {
        std::tm lt{};
        localtime_r(&t, &lt);
        timeMatches |= m[2] == (lt.tm_year + 1900) / 100 && m[3] == lt.tm_mon && m[4] == lt.tm_mday &&
                       m[5] == lt.tm_hour && m[6] == lt.tm_min && m[7] == lt.tm_sec;
    }
    EXPECT_TRUE(timeMatches);
    EXPECT_EQ(jpeg.size() >> 8, m[8]);
    EXPECT_EQ(jpeg.size() & 0xFF, m[9]);
    EXPECT_EQ(0, m[10]);
    EXPECT_EQ(0, m[11]);
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), m.begin() + 12));
    EXPECT_EQ(0xEE, m[m.size() - 2]);
    EXPECT_EQ(0xEE, m[m.size() - 1]);
    // Red arrives red.
    const cv::Mat back = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    // Row 24, column 32 is the middle of the 64x48 picture; the channels come back as blue, green,
    // red.
    const cv::Vec3b px = back.at<cv::Vec3b>(24, 32);
    EXPECT_NEAR(0, px[0], 4);
    EXPECT_NEAR(0, px[1], 4);
    EXPECT_NEAR(254, px[2], 4);
}

TEST(JpegServer, PicturesArriveAtTheirModesSize)
{
    struct Case {
        int mode, w, h, ow, oh;
    } cases[] = {{0, 1280, 720, 352, 197}, {1, 1280, 720, 704, 395}, {0, 704, 576, 352, 288}};
    for (const Case& c : cases) {
        // A new server for each case, since the mode is fixed before Run; the previous one is torn
        // down at the end of its round.
        Served s(c.mode);
        const cv::Mat pic = Solid(c.w, c.h, cv::Scalar(10, 200, 30));
        ASSERT_EQ(1, s.server.AddImage(pic.data, c.w, c.h, 3));
        const std::vector<uint8_t> m = s.Message();
        ASSERT_GT(m.size(), 14u);
        const cv::Mat back = cv::imdecode(std::vector<uint8_t>(m.begin() + 12, m.end() - 2), cv::IMREAD_COLOR);
        EXPECT_EQ(c.ow, back.cols) << c.mode << " " << c.w << "x" << c.h;
        EXPECT_EQ(c.oh, back.rows) << c.mode << " " << c.w << "x" << c.h;
    }
}

TEST(JpegServer, AClientThatLeavesIsDroppedAndTheNextOneServed)
{
    Served s(0);
    const cv::Mat pic = Solid(320, 240, cv::Scalar(1, 2, 3));
    close(s.client);
    s.client = -1;
    // Sends to the closed connection fail: the server lets it go and waits for the next client.
    ASSERT_TRUE(WaitFor([&] {
        // One send is not enough: the kernel may accept data for a connection the peer has closed,
        // and the error appears only on a later send. Pictures are pushed until the server
        // notices.
        s.server.AddImage(pic.data, 320, 240, 3);
        return !s.server.Connected();
    }));
    EXPECT_EQ(-3, s.server.AddImage(pic.data, 320, 240, 3));
    s.client = Connect(s.server.BoundPort());
    ASSERT_TRUE(WaitFor([&] { return s.server.Connected(); }));
    ASSERT_EQ(1, s.server.AddImage(pic.data, 320, 240, 3));
    const std::vector<uint8_t> m = s.Message();
    ASSERT_GT(m.size(), 14u);
    EXPECT_EQ(0xEE, m.back());
}

TEST(JpegServer, AClientThatStopsReadingIsDroppedAfterTheSendLimit)
{
    Served s(2);
    s.server.sendLimitMs = 300;
    // Random pixels compress badly, so each JPEG is large and a few of them fill the socket
    // buffers.
    cv::Mat noise(1000, 1000, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    // The client reads nothing: its socket fills and the server gives up on it.
    ASSERT_TRUE(WaitFor([&] {
        // The result is ignored, as the queue may be full while a send is stuck.
        s.server.AddImage(noise.data, 1000, 1000, 3);
        return !s.server.Connected();
    }, 60s));
    EXPECT_EQ(-3, s.server.AddImage(noise.data, 1000, 1000, 3));
}

TEST(JpegServer, ABusyPortIsReportedAndTheThreadStillStops)
{
    StreamThread first;
    first.address = "127.0.0.1";
    // Called without Run, so the port is bound when this returns and can be read at once.
    ASSERT_TRUE(first.InitSocket());
    StreamThread second;
    second.address = "127.0.0.1";
    second.port = static_cast<uint16_t>(first.BoundPort());
    EXPECT_FALSE(second.InitSocket());
    // The port is still held by first, so the thread meets the same failure; Delete must return
    // all the same, and no port may be reported.
    second.Run();
    second.Delete();
    EXPECT_EQ(0, second.BoundPort());
}
