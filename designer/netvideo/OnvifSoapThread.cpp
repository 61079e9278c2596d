#include "OnvifSoapThread.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "OnvifAnswers.h"
#include "soapDeviceBindingService.h"
#include "soapDisplayBindingService.h"
#include "soapEventBindingService.h"
#include "soapMediaBindingService.h"

namespace {

constexpr int kSliceMs = 100;
constexpr int kIdleSlices = 100;                 // a client silent for 10 s is dropped
constexpr unsigned long kMaxRequestBytes = 64 * 1024;

std::time_t SystemNow() { return std::time(nullptr); }

}  // namespace

OnvifSoapThread::OnvifSoapThread(const std::string& name, int port, int bitRate,
                                 const OnvifSoapOptions& options)
    : name_(name), port_(port), bitRate_(bitRate), options_(options),
      config_(MakeOnvifDeviceConfig(name, port, 25, bitRate, nullptr))
{
    config_.rtspPort = options.rtspPort;
}

OnvifSoapThread::~OnvifSoapThread() { Stop(); }

void OnvifSoapThread::Run()
{
    if (!thread_.joinable()) thread_ = std::thread([this] { Entry(); });
}

int OnvifSoapThread::SetVideoSize(int width, int height, int fps)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (width == config_.width && height == config_.height) return 0;
    config_.width = width;
    config_.height = height;
    config_.frameRate = fps;
    config_.bitRate = 512;
    return 0;
}

void OnvifSoapThread::Stop()
{
    {
        std::lock_guard<std::mutex> l(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool OnvifSoapThread::WaitListening(int timeoutMs)
{
    std::unique_lock<std::mutex> l(mutex_);
    return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return listening_; });
}

int OnvifSoapThread::BindFailures()
{
    std::lock_guard<std::mutex> l(mutex_);
    return bindFailures_;
}

OnvifDeviceConfig OnvifSoapThread::Description()
{
    std::lock_guard<std::mutex> l(mutex_);
    return config_;
}

bool OnvifSoapThread::WaitStop(int ms)
{
    std::unique_lock<std::mutex> l(mutex_);
    return changed_.wait_for(l, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

// The runtime's own receive, called only once bytes wait, so that a silent client neither
// holds a stop nor the thread for longer than the idle limit.
size_t OnvifSoapThread::ReceivePolling(struct soap* s, char* buf, size_t len)
{
    auto* self = static_cast<OnvifSoapThread*>(static_cast<OnvifAnswerContext*>(s->user)->thread);
    for (int idle = 0; idle < kIdleSlices && !self->stop_; ++idle) {
        pollfd p{s->socket, POLLIN, 0};
        const int r = poll(&p, 1, kSliceMs);
        if (r > 0) return self->defaultRecv_(s, buf, len);
        if (r < 0 && errno != EINTR) break;
    }
    return 0;   // end of input: the request fails and the connection is closed
}

void OnvifSoapThread::Entry()
{
    std::printf("Start soap thread port %d\n", port_);
    std::fflush(stdout);

    struct soap* s = soap_new1(SOAP_C_UTFSTRING);
    s->bind_flags = SO_REUSEADDR;           // a restarted device rebinds at once
    s->accept_timeout = -kSliceMs * 1000;   // microseconds
    s->send_timeout = kIdleSlices * kSliceMs / 1000;
    s->recv_maxlength = kMaxRequestBytes;
    s->maxlevel = 32;
    s->maxlength = 4096;
    s->maxoccurs = 256;
    defaultRecv_ = s->frecv;
    s->frecv = ReceivePolling;

    OnvifAnswerContext answers;
    answers.now = options_.now ? options_.now : SystemNow;
    answers.thread = this;
    s->user = &answers;
    {
        std::vector<std::string> addresses;
        if (options_.addresses) addresses = options_.addresses();   // once per thread
        std::lock_guard<std::mutex> l(mutex_);
        config_.addresses = addresses;
    }
    {
        DeviceBindingService device(s);
        EventBindingService events(s);
        MediaBindingService media(s);
        DisplayBindingService display(s);

        while (!stop_) {
            if (!soap_valid_socket(soap_bind(s, nullptr, port_, 100))) {
                std::fprintf(stderr, "Cannot start gsoap thread on port %d\n", port_);
                soap_destroy(s);   // the fault the failed bind recorded
                soap_end(s);
                soap_closesock(s);
                {
                    std::lock_guard<std::mutex> l(mutex_);
                    ++bindFailures_;
                }
                changed_.notify_all();
                WaitStop(options_.bindRetryMs);
                continue;
            }
            {
                std::lock_guard<std::mutex> l(mutex_);
                listening_ = true;
            }
            changed_.notify_all();

            while (!stop_) {
                if (!soap_valid_socket(soap_accept(s))) {
                    if (stop_) break;
                    if (s->errnum == 0) continue;   // no client within the slice
                    WaitStop(1000);
                    break;   // bind again
                }
                {
                    std::lock_guard<std::mutex> l(mutex_);
                    answers.config = config_;
                }
                if (soap_begin_serve(s)) {
                    if (s->error < SOAP_STOP) soap_send_fault(s);
                } else if (!OnvifRequestAllowed(s, options_.credentials)) {
                    soap_send_fault(s);
                } else {
                    int err = device.dispatch();
                    if (err == SOAP_NO_METHOD) err = events.dispatch();
                    if (err == SOAP_NO_METHOD) err = media.dispatch();
                    if (err == SOAP_NO_METHOD) err = display.dispatch();
                    if (err && s->error && s->error < SOAP_STOP) soap_send_fault(s);
                }
                soap_destroy(s);
                soap_end(s);
                soap_force_closesock(s);
            }
            {
                std::lock_guard<std::mutex> l(mutex_);
                listening_ = false;
            }
            soap_force_closesock(s);
            soap_closesocket(s->master);
            s->master = SOAP_INVALID_SOCKET;
        }
        soap_destroy(s);
        soap_end(s);
    }
    std::printf("End soap thread port %d\n", port_);
    std::fflush(stdout);
    soap_free(s);
}
