// The MJPEG camera end to end: ffmpeg serving mpjpeg, and a staged camera server for
// faults, both on 127.0.0.1.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <functional>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <openssl/evp.h>
#include <wx/base64.h>

#include "CameraPoll.h"
#include "MyCamera.h"
#include "PeerProcess.h"
#include "TestClocks.h"
#include "DorvTestPaths.h"

namespace {

using camtest::FreePort;
using camtest::WaitFor;

using camtest::Frame;
using camtest::Grab;

// The stamp is 12 bytes: two fixed ones, nine of date and time, and the low byte of the sum of
// those eleven. For 2014-03-05 14:07:09.250 the sum is 873, and 873 & 0xFF is 0x69.
bool StampValid(const unsigned char* p)
{
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i) sum += p[i];
    return p[0] == 0xAA && p[1] == 0xBB && p[11] == (sum & 0xFF);
}

// The month is stored from 0, and year and milliseconds have their high byte first: 05 02 07 DE 0E
// 07 09 00 FA gives "2014-03-05 14:07:09.250". The text does not depend on the check byte, so
// StampValid is a separate question.
std::string StampTime(const unsigned char* p)
{
    char s[64];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p[4] * 256 + p[5], p[3] + 1, p[2], p[6], p[7],
                  p[8], p[9] * 256 + p[10]);
    return s;
}

// A JPEG of the given size whose EXIF block says the given DateTime and SubSecTime (big-endian).
std::string JpegWithExif(int w, int h, const std::string& dateTime, const std::string& subSec)
{
    // OpenCV orders the channels blue, green, red, so this is red 200, green 90, blue 40, the
    // values the pixel check in the EXIF test looks for.
    cv::Mat img(h, w, CV_8UC3, cv::Scalar(40, 90, 200));
    std::vector<unsigned char> jpg;
    cv::imencode(".jpg", img, jpg);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "MM".
    std::string tiff("MM\0\x2A\0\0\0\x08", 8);
    auto u16 = [&](unsigned v) { tiff += char(v >> 8); tiff += char(v & 0xFF); };
    auto u32 = [&](unsigned v) { u16(v >> 16); u16(v & 0xFFFF); };
    u16(2);
    // The date's 20 bytes lie behind the directory, at 8 for the header + 2 for the count + 24 for
    // two entries + 4 for the next offset = 38.
    u16(0x0132); u16(2); u32(20); u32(8 + 2 + 24 + 4);
    // The value sits in the entry, so it can have three characters and its zero at most; resize
    // would cut a longer one while the count still told its full length. An empty one becomes four
    // zeros with count 1.
    std::string ss = subSec;
    ss.resize(4, '\0');
    u16(0x9290); u16(2); u32(static_cast<unsigned>(subSec.size() + 1)); tiff += ss;
    u32(0);
    std::string dt = dateTime;
    dt.resize(20, '\0');
    tiff += dt;
    std::string app1 = "\xFF\xE1";
    const size_t len = tiff.size() + 8;
    app1 += char(len >> 8);
    app1 += char(len & 0xFF);
    app1 += std::string("Exif\0\0", 6) + tiff;
    std::string out(jpg.begin(), jpg.end());
    // The block goes right behind the two start bytes, in front of the segments the encoder wrote.
    return out.substr(0, 2) + app1 + out.substr(2);
}

// A camera that does what a test tells it: one streaming client at a time.
class StagedCamera {
public:
    // authorized: whether a request may have the stream; challenge: the WWW-Authenticate
    // header sent with the 401 answer otherwise.
    using Authorizer = std::function<bool(const std::string& request)>;
    // Without an authorizer every request gets the stream. The authorizer runs on the camera's
    // thread, so what it refers to must live until this object is gone.
    explicit StagedCamera(Authorizer authorized = nullptr, std::string challenge = "")
        : authorized_(std::move(authorized)), challenge_(std::move(challenge))
    {
        listen_ = camtest::ListenOnLoopback(&port);
        // Started in the body, after the members are built and the port is set, because Loop uses
        // members declared below thread_.
        thread_ = std::thread([this] { Loop(); });
    }
    ~StagedCamera()
    {
        // Loop notices the flag at its next turn, within 50 ms when idle. The listening socket is
        // closed after the join, since Loop polls and accepts on it until then.
        stop_ = true;
        thread_.join();
        CloseClient();
        close(listen_);
    }

    // Counts accepted streams, not connections: a refused request leaves it as it was.
    int streams() const { return streams_.load(); }
    // The last request's text, and every request's in order (a connection the client gave up
    // before its request came counts, as an empty one).
    std::string request()
    {
        std::lock_guard<std::mutex> l(m_);
        return requests_.empty() ? std::string() : requests_.back();
    }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> l(m_);
        return requests_;
    }
    bool Send(const std::string& data)
    {
        std::lock_guard<std::mutex> l(m_);
        // False without a client or when not everything went out. MSG_NOSIGNAL turns a peer that
        // has closed into a failed send; the default would be a SIGPIPE, which ends the test
        // program.
        return client_ >= 0 && send(client_, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size());
    }
    // Each part ends with the boundary of the next, so the reader can take it at once.
    bool SendFrame(const std::string& jpeg)
    {
        // Begins with a line end because the boundary before it, from the 200 answer or the
        // previous frame, was sent without one.
        return Send("\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n" +
                    jpeg + "\r\n--myboundary");
    }
    void CloseClient()
    {
        std::lock_guard<std::mutex> l(m_);
        if (client_ >= 0) close(client_);
        // Marks the socket as gone, so that Send fails and a later call or the destructor does not
        // close the same number twice.
        client_ = -1;
    }

    int port = 0;

private:
    void Loop()
    {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The short wait is what lets the loop see stop_ while nobody connects.
            if (poll(&p, 1, 50) <= 0) continue;
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            std::string req;
            char buf[2048];
            // Reads up to the empty line that ends the request header. A closed connection, 2 s of
            // silence or 16384 bytes end it too, and what came so far is handled as the request.
            while (req.find("\r\n\r\n") == std::string::npos && req.size() < 16384) {
                pollfd q{fd, POLLIN, 0};
                if (poll(&q, 1, 2000) <= 0) break;
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> l(m_);
                // Recorded before the authorizer decides, so refused requests show up in
                // requests() as well.
                requests_.push_back(req);
            }
            if (authorized_ && !authorized_(req)) {
                const std::string deny = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge_ +
                                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                send(fd, deny.data(), deny.size(), MSG_NOSIGNAL);
                close(fd);
                // A refused client does not replace the one being streamed to and is not counted.
                continue;
            }
            const std::string ok =
                "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n--myboundary";
            // No Content-Length is given, so the answer lasts until the connection closes. It ends
            // with the first boundary, which SendFrame builds on.
            send(fd, ok.data(), ok.size(), MSG_NOSIGNAL);
            {
                std::lock_guard<std::mutex> l(m_);
                // A new stream takes the place of the old one, whose socket is closed here and
                // would otherwise leak on a reconnect.
                if (client_ >= 0) close(client_);
                client_ = fd;
            }
            // Raised after client_ is set, so a test that has seen the count go up can call
            // SendFrame at once.
            ++streams_;
        }
    }

    Authorizer authorized_;
    std::string challenge_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> streams_{0};
    std::thread thread_;
    // Guards client_ and requests_, which the camera's thread and the test both use. The counters
    // are atomic and do without it.
    std::mutex m_;
    int client_ = -1;
    std::vector<std::string> requests_;
};

// The values are told apart by their order alone: address, user, password, frame rate. Closing
// tags have a backslash, and the values are put in as they are, without escaping.
std::string Answer(const std::string& url, const std::string& user, const std::string& pw, int fps)
{
    return "<RETURN>\n<PARAMETER>\n<VALUE>" + url + "<\\VALUE>\n<\\PARAMETER>\n<PARAMETER>\n<VALUE>" + user +
           "<\\VALUE>\n<\\PARAMETER>\n<PARAMETER>\n<VALUE>" + pw + "<\\VALUE>\n<\\PARAMETER>\n<PARAMETER>\n<VALUE>" +
           std::to_string(fps) + "<\\VALUE>\n<\\PARAMETER>\n<\\RETURN>\n";
}

std::unique_ptr<camtest::Process> ServeMpjpeg(int port)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
    // -listen 1 makes ffmpeg the HTTP server for one client, so a reconnect needs a new process.
    // -re sends the pictures at their real rate of 15 a second, and the boundary has to be
    // "myboundary" because the splitter knows no other.
    auto p = std::make_unique<camtest::Process>(std::vector<std::string>{
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
        "testsrc=size=160x120:rate=15", "-c:v", "mjpeg", "-q:v", "5", "-f", "mpjpeg", "-boundary_tag", "myboundary",
        "-listen", "1", url});
    return p;
}

// Lower-case hex, as Digest authentication needs it: the text of one hash is part of the input of
// the next.
std::string Md5Hex(const std::string& s)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
    }
    return out;
}

// A parameter of the request's Digest Authorization header ("" when missing).
std::string DigestParam(const std::string& req, const std::string& name)
{
    const size_t line = req.find("Authorization: Digest ");
    if (line == std::string::npos) return "";
    const size_t end = req.find("\r\n", line);
    const std::string h = req.substr(line, end - line);
    // The blank or comma in front keeps a name from matching the end of a longer one: "nonce="
    // alone would also be found inside "cnonce=".
    size_t p = h.find(" " + name + "=");
    if (p == std::string::npos) p = h.find("," + name + "=");
    if (p == std::string::npos) return "";
    // Steps over the separator, the name and the equals sign.
    p += name.size() + 2;
    // A quoted value runs to its closing quote and may hold commas; a bare one, such as nc, ends
    // at the next comma or with the header.
    if (p < h.size() && h[p] == '"') {
        const size_t q = h.find('"', p + 1);
        return h.substr(p + 1, q - p - 1);
    }
    const size_t q = h.find(',', p);
    return h.substr(p, q == std::string::npos ? std::string::npos : q - p);
}

class MjpegCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The EXIF times and the stamps are local times, so the zone is fixed for the process
        // before each test.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
    }
};

TEST_F(MjpegCamera, PluginDeliversStampedFramesFromFfmpegAndStopsCleanly)
{
    // RTLD_NOW makes a missing symbol fail here and not at some later call. RTLD_LOCAL keeps the
    // plugin's symbols apart from the MyCamera that the other tests use directly.
    void* so = dlopen((DORV_BIN_DIR + "/plugin/camera/MJPEG.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(so, nullptr) << dlerror();
    auto create = reinterpret_cast<CreateCameraPluginFn>(dlsym(so, DORV_CAMERA_FACTORY));
    ASSERT_NE(create, nullptr);
    CameraPlugin* cam = create();
    EXPECT_EQ(cam->GetType(), "MJPEG");
    EXPECT_EQ(cam->GetName(), "MJPEG Camera");
    EXPECT_EQ(cam->GetDescription(), "Capture frames from a camera via mjpeg");
    EXPECT_EQ(cam->HasOwnSettingsDialog(), 0);
    const wxString defaults = cam->GetSettings(0);
    EXPECT_NE(defaults.find("<DEFAULT>127.0.0.1<\\DEFAULT>"), wxString::npos);
    EXPECT_NE(defaults.find("<DEFAULT>username<\\DEFAULT>"), wxString::npos);
    EXPECT_NE(defaults.find("<DEFAULT>zqj<\\DEFAULT>"), wxString::npos);
    EXPECT_NE(defaults.find("<NAME>Connection String (i.e. http://"), wxString::npos);

    // Before Start there is no frame: no data, a depth of -1 and number 0.
    Frame none = Grab(*cam);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.bpp, -1);
    EXPECT_EQ(none.number, 0);

    const int port = FreePort();
    auto ffmpeg = ServeMpjpeg(port);
    ASSERT_TRUE(ffmpeg->running());
    // The camera starts once the port listens. A first attempt that failed would leave it in its
    // retry wait.
    ASSERT_TRUE(WaitFor([&] { return camtest::Listening(port); }));
    cam->SetSettings(Answer("http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg", "user", "pw", 25));
    // Captured around Start alone, so the text holds the start line, in which the password must
    // not appear.
    testing::internal::CaptureStdout();
    EXPECT_EQ(cam->Start(nullptr), 0);
    const std::string initLine = testing::internal::GetCapturedStdout();
    EXPECT_NE(initLine.find("MJPG INIT http://127.0.0.1:"), std::string::npos) << initLine;
    EXPECT_EQ(initLine.find("pw"), std::string::npos) << "password written out: " << initLine;

    std::vector<int> numbers;
    const int year = wxDateTime::Now().GetYear();
    ASSERT_TRUE(WaitFor([&] {
        const Frame f = Grab(*cam);
        // No data means that no new frame has arrived since the last call; the wait simply asks
        // again.
        if (!f.data) return false;
        EXPECT_EQ(f.width, 160);
        EXPECT_EQ(f.height, 120);
        EXPECT_EQ(f.bpp, 3);
        EXPECT_TRUE(StampValid(f.data));
        EXPECT_EQ(f.data[4] * 256 + f.data[5], year);   // arrival time: ffmpeg writes no EXIF
        numbers.push_back(f.number);
        return numbers.size() >= 3;
    }));
    // Numbers count the frames handed over, not those received, so they have no gaps even if the
    // reader replaced some between two calls.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));

    EXPECT_EQ(cam->Stop(), 0);
    EXPECT_EQ(cam->Release(), 0);
    EXPECT_EQ(Grab(*cam).data, nullptr);
    // The library is still loaded here, which it must be: the destructor's code lives in it.
    delete cam;
}

TEST_F(MjpegCamera, ReconnectsWhenTheServerGoesAway)
{
    // Declared before the camera that uses it, so it is destroyed after it.
    camtest::FastClock clock;
    const int port = FreePort();
    MyCamera cam(clock);
    cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg", "u", "p", 25));
    for (int round = 0; round < 2; ++round) {
        // The old stream has ended once the camera tries again; after that at most one of its
        // frames still waits to be grabbed, so the second frame below comes from a new connection.
        if (round == 1) ASSERT_TRUE(WaitFor([&] { return cam.reader()->connections() >= 2; }));
        // The second server takes the same port, as the camera knows no other address. The one
        // from the round before has been killed by then.
        auto ffmpeg = ServeMpjpeg(port);
        ASSERT_TRUE(ffmpeg->running()) << round;
        // Only before the camera starts: a retrying camera can take ffmpeg's one connection, and
        // with it the listening socket, before a poll of the port ever sees it listen.
        if (round == 0) {
            ASSERT_TRUE(WaitFor([&] { return camtest::Listening(port); }));
            cam.Start(nullptr);
        }
        // Counts frames of this round. The first may be left over from the old stream, the second
        // cannot be.
        int got = 0;
        ASSERT_TRUE(WaitFor([&] { return Grab(cam).data && ++got >= 2; })) << round;
        ffmpeg->Kill();   // the camera goes away mid-stream
    }
    cam.Stop();
}

TEST_F(MjpegCamera, ExifTimeStampsTheFrameAndNewestFrameIsDeliveredOnce)
{
    camtest::FastClock clock;
    // 17 is the length of "cam user:s3cret@1". The blank and the @ show that user and password
    // reach the header unchanged.
    const std::string basic = "Authorization: Basic " + wxBase64Encode("cam user:s3cret@1", 17).ToStdString() + "\r\n";
    // Lets a request through when it carries exactly these credentials, so the stream below starts
    // only once they have been sent.
    StagedCamera server([&](const std::string& req) { return req.find(basic) != std::string::npos; },
                        "Basic realm=\"cam\"");
    MyCamera cam(clock);
    cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(server.port) + "/axis-cgi/mjpg", "cam user",
                           "s3cret@1", 25));
    cam.Start(nullptr);
    ASSERT_TRUE(WaitFor([&] { return server.streams() == 1; }));
    const std::string req = server.request();
    EXPECT_NE(req.find("GET /axis-cgi/mjpg HTTP/1.1\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("User-Agent: myprogram\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("Content-Type: multipart/x-mixed-replace\r\n"), std::string::npos) << req;

    // Three frames before any poll: only the newest is handed over, numbered 0.
    const char* times[] = {"2014:03:05 14:07:07", "2014:03:05 14:07:08", "2014:03:05 14:07:09"};
    for (const char* t : times) ASSERT_TRUE(server.SendFrame(JpegWithExif(64, 48, t, "250")));
    // Waits for the reader to publish the third picture, known by its second 9. Grabbing earlier
    // could hand over an older one and take number 0 with it. frameTime is shared with the
    // reader's thread, hence the lock.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> l(cam.reader()->frameLock);
        return cam.reader()->frameTime.IsValid() && cam.reader()->frameTime.GetSecond() == 9;
    }));
    Frame f = Grab(cam);
    ASSERT_NE(f.data, nullptr);
    EXPECT_EQ(f.number, 0);
    EXPECT_EQ(StampTime(f.data), "2014-03-05 14:07:09.250");
    // The same time as bytes: day 5, month 2 counted from 0, 0x07DE = 2014, 14:07:09, 0x00FA = 250
    // ms, and the check byte.
    const std::vector<unsigned> want = {0xAA, 0xBB, 0x05, 0x02, 0x07, 0xDE, 0x0E, 0x07, 0x09, 0x00, 0xFA, 0x69};
    EXPECT_EQ(std::vector<unsigned>(f.data, f.data + 12), want);
    EXPECT_EQ(Grab(cam).data, nullptr) << "a frame was delivered twice";

    // Same size: the same buffer; another size: a new one with the new size.
    unsigned char* const first = f.data;
    ASSERT_TRUE(server.SendFrame(JpegWithExif(64, 48, "2014:03:05 14:07:10", "5")));
    ASSERT_TRUE(WaitFor([&] { return (f = Grab(cam)).data != nullptr; }));
    EXPECT_EQ(f.data, first);
    EXPECT_EQ(f.number, 1);
    // "5" is half a second, 500 ms, not 5 ms.
    EXPECT_EQ(StampTime(f.data), "2014-03-05 14:07:10.500");
    ASSERT_TRUE(server.SendFrame(JpegWithExif(320, 240, "2014:03:05 14:07:11", "")));
    ASSERT_TRUE(WaitFor([&] { return (f = Grab(cam)).data != nullptr; }));
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 240);
    EXPECT_EQ(f.number, 2);
    EXPECT_EQ(StampTime(f.data), "2014-03-05 14:07:11.000");
    // Pixels behind the stamp are the picture's, in red, green, blue order.
    EXPECT_NEAR(f.data[3 * 320 * 120 + 0], 200, 3);
    EXPECT_NEAR(f.data[3 * 320 * 120 + 1], 90, 3);
    EXPECT_NEAR(f.data[3 * 320 * 120 + 2], 40, 3);

    // A body that is not a JPEG is dropped; the next JPEG comes through.
    cv::Mat png(10, 10, CV_8UC3, cv::Scalar(0, 0, 0));
    std::vector<unsigned char> pngBytes;
    cv::imencode(".png", png, pngBytes);
    ASSERT_TRUE(server.SendFrame(std::string(pngBytes.begin(), pngBytes.end())));
    ASSERT_TRUE(WaitFor([&] {
        // Sent again on every try, so more than one copy may arrive; from here on the frame number
        // is no longer known and is not checked.
        server.SendFrame(JpegWithExif(32, 16, "2014:03:05 14:07:12", ""));
        return (f = Grab(cam)).data != nullptr;
    }));
    // The dropped PNG was 10 wide, so 32 shows that the frame comes from the JPEG.
    EXPECT_EQ(f.width, 32);
    // Still the first connection: a bad part costs that part and not the stream.
    EXPECT_EQ(server.streams(), 1);
    cam.Stop();
}

TEST_F(MjpegCamera, DigestAuthenticationAnswered)
{
    const std::string user = "operator", password = "pa:ss@w0rd", realm = "cam", nonce = "5f2a9c";
    // Works out the response from the right password and the values the client sent, and compares.
    // A first request without the header has an empty user name, so it is refused and gets the
    // challenge.
    auto authorized = [&](const std::string& req) {
        const std::string ha1 = Md5Hex(user + ":" + realm + ":" + password);
        const std::string ha2 = Md5Hex("GET:" + DigestParam(req, "uri"));
        const std::string want = Md5Hex(ha1 + ":" + nonce + ":" + DigestParam(req, "nc") + ":" +
                                        DigestParam(req, "cnonce") + ":" + DigestParam(req, "qop") + ":" + ha2);
        return DigestParam(req, "username") == user && DigestParam(req, "response") == want;
    };
    struct Case {
        std::string password;
        bool streams;
    };
    const Case cases[] = {{"not-it", false}, {password, true}};
    for (const Case& c : cases) {
        camtest::FastClock clock;
        // Realm and nonce must be the ones the authorizer hashes with, or the right password would
        // be refused too.
        StagedCamera server(authorized, "Digest realm=\"cam\", nonce=\"5f2a9c\", qop=\"auth\"");
        MyCamera cam(clock);
        cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(server.port) + "/mjpg", user, c.password, 25));
        cam.Start(nullptr);
        if (c.streams) {
            ASSERT_TRUE(WaitFor([&] { return server.streams() == 1; }));
            ASSERT_TRUE(server.SendFrame(JpegWithExif(16, 16, "2014:03:05 14:07:09", "")));
            EXPECT_TRUE(WaitFor([&] { return Grab(cam).data != nullptr; }));
        } else {
            // Refused: the reader keeps trying, and no stream is ever served.
            ASSERT_TRUE(WaitFor([&] { return cam.reader()->connections() >= 2; }));
            EXPECT_EQ(server.streams(), 0);
        }
        cam.Stop();
    }
}

TEST_F(MjpegCamera, StalledStreamIsGivenUpAfterElevenReceiveTimeouts)
{
    camtest::FastClock clock;
    StagedCamera server;
    MyCamera cam(clock);
    cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(server.port) + "/v", "u", "p", 25));
    cam.Start(nullptr);
    ASSERT_TRUE(WaitFor([&] { return server.streams() == 1; }));
    ASSERT_TRUE(server.SendFrame(JpegWithExif(16, 16, "2014:03:05 14:07:09", "")));
    ASSERT_TRUE(WaitFor([&] { return Grab(cam).data != nullptr; }));

    // A frame is published before the reader's pace pause, which restarts the stall count when
    // it ends: each advance below waits for the pause to be over, or the pause swallows it.
    StreamThread* reader = cam.reader();
    ASSERT_TRUE(WaitFor([&] { return reader->partsTaken() == 1; }));
    // Ten receive time-outs in a row, counted by the read loop, then data: the connection stays.
    clock.Advance(10 * StreamThread::kReceiveTimeoutMs + 500);
    ASSERT_TRUE(WaitFor([&] { return reader->failedReads() == 10; }));
    // Data ends the row of failures. The old connection must carry this frame, which the unchanged
    // stream count confirms.
    ASSERT_TRUE(server.SendFrame(JpegWithExif(16, 16, "2014:03:05 14:07:10", "")));
    ASSERT_TRUE(WaitFor([&] { return Grab(cam).data != nullptr; }));
    EXPECT_EQ(server.streams(), 1);

    // The eleventh gives the connection up; the reader comes back after its wait.
    ASSERT_TRUE(WaitFor([&] { return reader->partsTaken() == 2; }));
    testing::internal::CaptureStderr();
    clock.Advance(11 * StreamThread::kReceiveTimeoutMs + 500);
    ASSERT_TRUE(WaitFor([&] { return server.streams() == 2; }));
    // Stopped before the captured text is fetched, so the reader has written its last line by
    // then.
    cam.Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("MJPEG DISCONNECT: NO STREAM  http://127.0.0.1:"), std::string::npos) << err;
}

TEST_F(MjpegCamera, StopDuringTheRetryWaitEndsWithinOneStep)
{
    camtest::GateClock clock;
    MyCamera cam(clock);
    // Nothing listens there: the connection fails and the reader starts its 5 s wait.
    cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(FreePort()) + "/v", "u", "p", 25));
    cam.Start(nullptr);
    for (int step = 1; step <= 3; ++step) {   // let the wait go on a little
        ASSERT_TRUE(clock.WaitSleeps(step));
        // The third sleep is not released: the reader must be inside a step when the stop request
        // comes.
        if (step < 3) clock.Release(1);
    }
    StreamThread* reader = cam.reader();   // stays alive until the released step lets Stop join it
    // Stop waits for the reader, which is held in its sleep, so it has to run on another thread
    // while this one releases the step.
    auto stopped = std::async(std::launch::async, [&] { return cam.Stop(); });
    // The step is released after the stop request is visible. Otherwise the reader could wake
    // first, see no request and rightly begin another sleep.
    ASSERT_TRUE(WaitFor([&] { return reader->stopping(); }));
    // Read while the reader is still held, so a sleep begun after the release would raise the
    // count.
    const int begun = clock.begun();
    clock.Release(1);   // the step in progress ends
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(clock.begun(), begun) << "the reader slept again after the stop request";
}

TEST_F(MjpegCamera, AddressWithoutHostNeverConnects)
{
    camtest::GateClock clock;
    StagedCamera server;
    MyCamera cam(clock);
    // Without a scheme and a path this address gives an empty host and so no request URL.
    cam.SetSettings(Answer("127.0.0.1", "u", "p", 25));
    cam.Start(nullptr);
    for (int step = 1; step <= 60; ++step) {   // more than one whole 5 s wait
        ASSERT_TRUE(clock.WaitSleeps(step));
        clock.Release(1);
    }
    EXPECT_EQ(cam.reader()->connections(), 0);
    // Lets all further sleeps pass, or the reader would stay held in one and Stop would never
    // return.
    clock.Release(1000000);
    cam.Stop();
}

// Answers every request with a redirect to location and closes.
class RedirectingCamera {
public:
    explicit RedirectingCamera(std::string location) : location_(std::move(location))
    {
        listen_ = camtest::ListenOnLoopback(&port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{listen_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                const int fd = accept(listen_, nullptr, nullptr);
                if (fd < 0) continue;
                char buf[4096];
                pollfd q{fd, POLLIN, 0};
                // The request is read before the answer: closing a socket with unread data can
                // reset the connection and lose the reply.
                if (poll(&q, 1, 2000) > 0) recv(fd, buf, sizeof buf, 0);
                const std::string reply = "HTTP/1.1 302 Found\r\nLocation: " + location_ +
                                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                close(fd);
                // Raised after the reply is sent and the socket closed, so the count stands for
                // finished answers.
                ++redirected;
            }
        });
    }
    ~RedirectingCamera()
    {
        stop_ = true;
        // The thread uses listen_ until it ends, so the join comes before the close.
        thread_.join();
        close(listen_);
    }
    int port = 0;
    std::atomic<int> redirected{0};

private:
    std::string location_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Takes connections and never answers them.
class SilentCamera {
public:
    SilentCamera()
    {
        listen_ = camtest::ListenOnLoopback(&port);
        thread_ = std::thread([this] {
            // The connections are kept open until the end. Closing one would tell the client that
            // the stream is over, and no time-out would be needed.
            std::vector<int> held;
            while (!stop_) {
                pollfd p{listen_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                const int fd = accept(listen_, nullptr, nullptr);
                if (fd < 0) continue;
                held.push_back(fd);
                ++accepted;
            }
            for (int fd : held) close(fd);
        });
    }
    ~SilentCamera()
    {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    int port = 0;
    std::atomic<int> accepted{0};

private:
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(MjpegCamera, ARedirectedAddressStreamsFromWhereItPoints)
{
    camtest::FastClock clock;
    StagedCamera server;
    RedirectingCamera front("http://127.0.0.1:" + std::to_string(server.port) + "/real.mjpg");
    MyCamera cam(clock);
    cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(front.port) + "/cam.mjpg", "u", "p", 25));
    cam.Start(nullptr);
    // The configured address leads to the other port, so a stream here can only have come through
    // the redirect.
    ASSERT_TRUE(WaitFor([&] { return server.streams() == 1; }));
    EXPECT_NE(server.request().find("GET /real.mjpg"), std::string::npos) << server.request();
    ASSERT_TRUE(server.SendFrame(JpegWithExif(16, 16, "2014:03:05 14:07:09", "")));
    EXPECT_TRUE(WaitFor([&] { return Grab(cam).data != nullptr; }));
    cam.Stop();

    // Another port asking for credentials does not get them.
    StagedCamera guarded([](const std::string&) { return false; }, "Basic realm=\"cam\"");
    RedirectingCamera away("http://127.0.0.1:" + std::to_string(guarded.port) + "/real.mjpg");
    MyCamera other(clock);
    other.SetSettings(Answer("http://127.0.0.1:" + std::to_string(away.port) + "/cam.mjpg", "u", "secret-pw", 25));
    other.Start(nullptr);
    ASSERT_TRUE(WaitFor([&] { return away.redirected.load() >= 2; }));
    other.Stop();
    // The first redirect was followed to its end before the second was asked for; the stop may
    // cut a later one short.
    const std::vector<std::string> asked = guarded.requests();
    // Without this, the loop over the requests would pass when the redirect had not been followed
    // at all.
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.front().find("GET /real.mjpg"), std::string::npos) << asked.front();
    // The server asked for Basic credentials and still got none. A connection cut short by the
    // stop is recorded as an empty text and passes as well.
    for (const std::string& r : asked) EXPECT_EQ(r.find("Authorization"), std::string::npos) << r;
}

TEST_F(MjpegCamera, ACameraThatNeverAnswersFailsTheRequestAfterTheReceiveTimeout)
{
    camtest::FastClock clock;
    SilentCamera server;
    MyCamera cam(clock);
    cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(server.port) + "/v", "u", "p", 25));
    testing::internal::CaptureStderr();
    cam.Start(nullptr);
    // The connection is taken and the request is waiting for an answer; advancing the clock
    // earlier would not count towards that wait.
    ASSERT_TRUE(WaitFor([&] { return server.accepted.load() == 1; }));
    // One receive time-out, not eleven: the request fails, the disconnect line, 5 s, again.
    clock.Advance(StreamThread::kReceiveTimeoutMs + 500);
    ASSERT_TRUE(WaitFor([&] { return server.accepted.load() == 2; }));
    cam.Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("MJPEG DISCONNECT: NO STREAM  http://127.0.0.1:"), std::string::npos) << err;
}

// The 16 x 16 test JPEG with its frame header saying another size.
std::string JpegClaiming(int w, int h)
{
    std::string jpg = JpegWithExif(16, 16, "2014:03:05 14:07:09", "");
    // The bound leaves room for the whole header field written below, up to i + 8.
    for (size_t i = 2; i + 9 < jpg.size(); ++i) {
        if (static_cast<unsigned char>(jpg[i]) == 0xFF && static_cast<unsigned char>(jpg[i + 1]) == 0xC0) {
            // Behind the marker come two length bytes and one for the precision, then height
            // before width, high byte first. The picture data stays that of 16 x 16, so just the
            // claim is large.
            jpg[i + 5] = char(h >> 8); jpg[i + 6] = char(h & 0xFF);
            jpg[i + 7] = char(w >> 8); jpg[i + 8] = char(w & 0xFF);
            break;
        }
    }
    return jpg;
}

// A progressive-looking JPEG of many scans: each scan header with a byte of data.
std::string JpegOfScans(int scans)
{
    // Lengths are given throughout because the pieces hold zero bytes. The result has no tables to
    // decode with; it is for code that looks at the markers.
    std::string j("\xFF\xD8", 2);
    j += std::string("\xFF\xC2\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13);
    for (int i = 0; i < scans; ++i) j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x55", 11);
    j += std::string("\xFF\xD9", 2);
    return j;
}

TEST_F(MjpegCamera, PartsThatWouldCostTooMuchOrAreNotWholeAreDroppedUndecoded)
{
    const std::string whole = JpegWithExif(16, 16, "2014:03:05 14:07:09", "");
    struct Case {
        const char* what;
        std::string part;
    } cases[] = {
        {"30000 x 30000 claimed", JpegClaiming(30000, 30000)},
        {"320 scans", JpegOfScans(320)},
        {"no end marker", whole.substr(0, whole.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camtest::FastClock clock;
        StagedCamera server;
        MyCamera cam(clock);
        cam.SetSettings(Answer("http://127.0.0.1:" + std::to_string(server.port) + "/v", "u", "p", 25));
        testing::internal::CaptureStderr();
        cam.Start(nullptr);
        ASSERT_TRUE(WaitFor([&] { return server.streams() == 1; }));
        ASSERT_TRUE(server.SendFrame(c.part));
        // Nothing is published for it (a decode would have published at once)...
        EXPECT_FALSE(WaitFor([&] { return Grab(cam).data != nullptr; }, std::chrono::milliseconds(500)));
        // ...and the stream goes on with the next part on the same connection.
        ASSERT_TRUE(server.SendFrame(whole));
        // Kept in a variable and checked after the stop: a failed ASSERT here would leave the test
        // with stderr still captured and the log unread.
        const bool delivered = WaitFor([&] { return Grab(cam).data != nullptr; });
        const int streams = server.streams();
        cam.Stop();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(delivered);
        EXPECT_EQ(streams, 1);
        EXPECT_NE(err.find("MJPEG: part dropped"), std::string::npos) << err;
    }
}

}  // namespace
