#include "StreamThread.h"

#include <cstdio>

#include <curl/curl.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CaptureTime.h"
#include "ExifReader.h"
#include "MjpegUrl.h"
#include "UrlUserInfo.h"

StreamThread::StreamThread(const Settings& settings, Clock& clock)
    : settings_(settings), clock_(clock), pace_(clock.Tick())
{
}

StreamThread::~StreamThread() { Stop(); }

void StreamThread::Run()
{
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Entry(); });
}

void StreamThread::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool StreamThread::Pause(unsigned ms)
{
    while (ms > 0) {
        if (StopRequested()) return false;
        const unsigned step = ms < 100 ? ms : 100;
        clock_.SleepMs(step);
        ms -= step;
    }
    return !StopRequested();
}

void StreamThread::Entry()
{
    const std::string url = MjpegRequestUrl(CutConnectionString(settings_.connection));
    {
        std::lock_guard<std::mutex> lock(frameLock);
        newFrame = false;
    }
    while (!StopRequested()) {
        // Without a host there is nothing to connect to; the camera is retried all the same.
        if (!url.empty()) {
            ReadStream(url);
            std::fprintf(stderr, "MJPEG DISCONNECT: NO STREAM  %s %s\n",
                         StripUserInfo(settings_.connection).c_str(), settings_.user.c_str());
        }
        if (StopRequested()) break;
        for (int i = 0; i < kRetryWaitSteps && !StopRequested(); ++i) clock_.SleepMs(100);
    }
}

void StreamThread::ReadStream(const std::string& url)
{
    CURL* easy = curl_easy_init();
    if (!easy) return;
    ++connections_;
    splitter_.Clear();
    failedReads_ = 0;
    answered_ = false;
    easy_ = easy;
    lastData_ = clock_.Tick();

    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: multipart/x-mixed-replace");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    // A camera whose address answers with a redirect streams from where it points, as the
    // Windows HTTP stack did: http only, a few hops, and the credentials stay with the
    // camera's own host and port (libcurl's default).
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &StreamThread::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "myprogram");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    curl_easy_setopt(easy, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, settings_.password.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &StreamThread::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &StreamThread::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    while (!StopRequested()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0) break;   // failed or ended
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        const std::uint32_t idle = TickElapsed(lastData_, clock_.Tick());
        // A camera that takes the connection and never answers fails the request after
        // the receive time-out.
        if (!answered_ && idle > kReceiveTimeoutMs) break;
        // A read of the body that brings nothing for the receive time-out counts as
        // failed; the eleventh in a row gives the connection up.
        failedReads_ = static_cast<int>(idle / kReceiveTimeoutMs);
        if (failedReads_.load() > kMaxFailedReads) break;
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    easy_ = nullptr;
    splitter_.Clear();
}

std::size_t StreamThread::OnHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* t = static_cast<StreamThread*>(self);
    const std::size_t n = size * count;
    // The empty line that ends a response's header: the response counts as an answer
    // unless it only points elsewhere (then the next request waits for its own).
    if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n')) {
        long code = 0;
        curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &code);
        if (code < 300 || code >= 400) t->answered_ = true;
        t->lastData_ = t->clock_.Tick();
    }
    return n;
}

int StreamThread::OnProgress(void* self, long long, long long, long long, long long)
{
    return static_cast<StreamThread*>(self)->StopRequested() ? 1 : 0;
}

std::size_t StreamThread::OnData(char* data, std::size_t size, std::size_t count, void* self)
{
    const std::size_t n = size * count;
    if (!static_cast<StreamThread*>(self)->Consume(reinterpret_cast<const unsigned char*>(data), n))
        return 0;   // ends the transfer: asked to stop
    return n;
}

bool StreamThread::Consume(const unsigned char* data, std::size_t size)
{
    if (size == 0) return !StopRequested();
    answered_ = true;
    failedReads_ = 0;
    lastData_ = clock_.Tick();
    splitter_.Append(data, size);
    for (;;) {
        const unsigned char* body = nullptr;
        std::size_t bodySize = 0;
        const MultipartSplitter::Part part = splitter_.Next(&body, &bodySize);
        if (part == MultipartSplitter::Part::None) break;
        if (part == MultipartSplitter::Part::Skipped) {
            splitter_.ConsumePart();
            continue;
        }
        // What a decode would cost is read from the markers first: too large a picture,
        // too many scans or a half-received part is dropped undecoded.
        const JpegFacts facts = InspectJpeg(body, bodySize);
        if (facts.valid && !JpegAcceptable(facts, settings_.limits)) {
            if (!refusalReported_)
                std::fprintf(stderr, "MJPEG: part dropped: %dx%d, %d scans%s\n", facts.width, facts.height, facts.scans,
                             facts.complete ? "" : ", no end marker");
            refusalReported_ = true;
            splitter_.ConsumePart();
            continue;
        }
        if (!Decode(body, bodySize)) {
            splitter_.Clear();   // an undecodable part drops everything received so far
            break;
        }
        splitter_.ConsumePart();
        if (!Pause(pace_.OnFrame(clock_.Tick(), settings_.maxFps))) return false;
        lastData_ = clock_.Tick();   // the pause is not a stall
        ++partsTaken_;
    }
    return !StopRequested();
}

bool StreamThread::Decode(const unsigned char* body, std::size_t size)
{
    // Only JPEG bodies: a camera part of another image type is not a frame.
    if (size < 4 || body[0] != 0xFF || body[1] != 0xD8) return false;
    const cv::Mat raw(1, static_cast<int>(size), CV_8UC1, const_cast<unsigned char*>(body));
    cv::Mat bgr;
    try {
        bgr = cv::imdecode(raw, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return false;
    }
    if (bgr.empty()) return false;
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);

    ExifRecord exif;
    ExifReader(body, size, exif);
    const wxDateTime time = CaptureTime(exif, wxDateTime::UNow());

    std::lock_guard<std::mutex> lock(frameLock);
    picture = rgb;
    frameTime = time;
    newFrame = true;
    return true;
}
