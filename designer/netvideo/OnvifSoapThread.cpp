/*
 * Serves one device's SOAP port with a listening thread and a small pool of workers. Entry binds
 * the port and runs Listen, which accepts connections and holds each until it has something to
 * read; Hand then queues it, and a Worker serves one request on it and closes it. The description
 * and the listening state are guarded by mutex_, the queue and the counts by poolMutex_. Stop
 * raises a flag that the waits here look at, then joins the listening thread, which itself joins
 * the workers.
 */
#include "OnvifSoapThread.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstdio>

#include "OnvifAnswers.h"
#include "soapDeviceBindingService.h"
#include "soapDisplayBindingService.h"
#include "soapEventBindingService.h"
#include "soapMediaBindingService.h"

namespace {

// The longest single wait in poll, and so roughly how long a stop can go unnoticed there.
constexpr int kSliceMs = 100;
constexpr unsigned long kMaxRequestBytes = 64 * 1024;

std::time_t SystemNow() { return std::time(nullptr); }

using SteadyClock = std::chrono::steady_clock;

}  // namespace

// Lives on the heap behind a unique_ptr, so the runtime's pointer to answers stays valid while
// ownership moves from the waiting list to the queue and to a worker.
struct OnvifSoapThread::Connection {
    OnvifSoapThread* owner = nullptr;
    struct soap* s = nullptr;   // a copy of the listening context, owning the connection
    OnvifAnswerContext answers;
    // Set once at accept: waiting for the first bytes, queueing and receiving all draw on the same
    // time.
    SteadyClock::time_point deadline;
};

// The description starts without addresses; Accept looks them up anew for each connection.
OnvifSoapThread::OnvifSoapThread(const std::string& name, int port, int bitRate,
                                 const OnvifSoapOptions& options)
    : name_(name), port_(port), bitRate_(bitRate), options_(options),
      config_(MakeOnvifDeviceConfig(name, port, 25, bitRate, nullptr))
{
    config_.rtspPort = options.rtspPort;
    config_.rtspHost = options.rtspHost;
}

OnvifSoapThread::~OnvifSoapThread() { Stop(); }

void OnvifSoapThread::Run()
{
    if (!thread_.joinable()) thread_ = std::thread([this] { Entry(); });
}

int OnvifSoapThread::SetVideoSize(int width, int height, int fps)
{
    std::lock_guard<std::mutex> l(mutex_);
    // Frame rate and bit rate are renewed only together with a new size. Connections already
    // accepted keep their copy.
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
        // Set under the mutex although it is atomic: otherwise a waiter could test it, miss the
        // notification and sleep out its full timeout.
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

// The runtime's own receive, called only once bytes wait and only until the connection's
// deadline: neither a silent nor a trickling client holds a worker longer, nor a stop.
size_t OnvifSoapThread::ReceiveUntilDeadline(struct soap* s, char* buf, size_t len)
{
    auto* c = static_cast<Connection*>(static_cast<OnvifAnswerContext*>(s->user)->connection);
    OnvifSoapThread* self = c->owner;
    while (!self->stop_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(c->deadline - SteadyClock::now()).count();
        if (left <= 0) break;
        pollfd p{s->socket, POLLIN, 0};
        // With 250 ms left the waits are 100, 100 and 50 ms, and the stop flag is tested between
        // them.
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, kSliceMs)));
        if (r > 0) return self->defaultRecv_(s, buf, len);
        if (r < 0 && errno != EINTR) break;
    }
    return 0;   // end of input: the request fails and the connection is closed
}

void OnvifSoapThread::Entry()
{
    std::printf("Start soap thread port %d\n", port_);
    std::fflush(stdout);

    // The listening context; each connection is served on a copy of it.
    struct soap* s = soap_new1(SOAP_C_UTFSTRING);
    s->bind_flags = SO_REUSEADDR;           // a restarted device rebinds at once
    // gSOAP reads a negative timeout as microseconds and a positive one as seconds: -100 * 1000 is
    // 100 ms.
    s->accept_timeout = -kSliceMs * 1000;   // microseconds
    s->send_timeout = kRequestMs / 1000;
    s->recv_maxlength = kMaxRequestBytes;
    s->maxlevel = 32;
    s->maxlength = 4096;
    s->maxoccurs = 256;
    // Saved before it is replaced, or ReceiveUntilDeadline would end up calling itself. The copies
    // made for connections inherit the replacement.
    defaultRecv_ = s->frecv;
    s->frecv = ReceiveUntilDeadline;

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
        Listen(s);
        {
            std::lock_guard<std::mutex> l(mutex_);
            listening_ = false;
        }
        // The port has to be released here, as the next round of the loop binds it again.
        soap_force_closesock(s);
        soap_closesocket(s->master);
        s->master = SOAP_INVALID_SOCKET;
    }

    { std::lock_guard<std::mutex> l(poolMutex_); }   // no worker misses the stop
    poolWake_.notify_all();
    // Workers are started only from Listen, on this same thread, so the list can no longer grow
    // while it is joined.
    for (std::thread& w : workers_) w.join();
    soap_destroy(s);
    soap_end(s);
    std::printf("End soap thread port %d\n", port_);
    std::fflush(stdout);
    soap_free(s);
}

// Accepts connections and keeps each one here until its first bytes come (then a worker takes
// it) or its deadline passes (then it is closed): a silent client never takes a worker.
void OnvifSoapThread::Listen(struct soap* master)
{
    std::vector<std::unique_ptr<Connection>> waiting;
    std::vector<pollfd> fds;
    while (!stop_) {
        // Entry 0 is the listening socket and entry i + 1 belongs to waiting[i], so waiting must
        // not change before the loop below has read the results.
        fds.assign(1, pollfd{master->master, POLLIN, 0});
        for (const auto& c : waiting) fds.push_back(pollfd{c->s->socket, POLLIN, 0});
        if (poll(fds.data(), fds.size(), kSliceMs) < 0 && errno != EINTR) break;
        const auto now = SteadyClock::now();
        std::vector<std::unique_ptr<Connection>> still;
        for (size_t i = 0; i < waiting.size(); ++i) {
            // Any event counts, an error or hang-up too; the worker's receive then finds the end
            // of the connection.
            if (fds[i + 1].revents)
                Hand(std::move(waiting[i]));
            else if (now >= waiting[i]->deadline)
                Close(std::move(waiting[i]));
            else
                still.push_back(std::move(waiting[i]));
        }
        waiting.swap(still);
        if (!(fds[0].revents & POLLIN)) continue;
        if (!soap_valid_socket(soap_accept(master))) {
            if (stop_ || master->errnum == 0) continue;   // nobody after all
            // Pauses a second, cut short by a stop, so that a lasting accept error does not spin.
            // Leaving the loop closes the waiting connections and makes Entry bind anew.
            WaitStop(1000);
            break;   // bind again
        }
        Accept(master, waiting);
    }
    for (auto& c : waiting) Close(std::move(c));
}

void OnvifSoapThread::Accept(struct soap* master, std::vector<std::unique_ptr<Connection>>& waiting)
{
    auto c = std::make_unique<Connection>();
    c->owner = this;
    c->deadline = SteadyClock::now() + std::chrono::milliseconds(kRequestMs);
    c->answers.now = options_.now ? options_.now : SystemNow;
    c->answers.connection = c.get();
    {
        std::lock_guard<std::mutex> l(mutex_);
        c->answers.config = config_;
    }
    // The machine's addresses as they are now, the one this client reached first.
    if (options_.addresses)
        c->answers.config.addresses = ReachedFirst(options_.addresses(), LocalAddressOf(master->socket));
    // Comes after the address lookup above, which needs the accepted socket still in master. If
    // the copy fails, the connection was not yet counted, so it is closed directly and not through
    // Close.
    c->s = soap_copy(master);
    if (!c->s) {
        soap_force_closesock(master);
        return;
    }
    master->socket = SOAP_INVALID_SOCKET;   // the copy's now
    c->s->master = SOAP_INVALID_SOCKET;     // the listening socket stays the thread's
    c->s->user = &c->answers;
    {
        std::lock_guard<std::mutex> l(poolMutex_);
        // Counted even when it is turned away, because Close takes one off again. Close locks
        // poolMutex_ itself, so it is called after this block has released it.
        ++open_;
        if (open_ <= kMaxConnections) {
            waiting.push_back(std::move(c));
            return;
        }
    }
    Close(std::move(c));   // too many at once
}

void OnvifSoapThread::Hand(std::unique_ptr<Connection> c)
{
    std::lock_guard<std::mutex> l(poolMutex_);
    ready_.push_back(std::move(c));
    // The pool grows on demand up to kWorkers. A new worker blocks on poolMutex_ until this method
    // returns and then finds the queued connection.
    if (idleWorkers_ == 0 && static_cast<int>(workers_.size()) < kWorkers)
        workers_.emplace_back([this] { Worker(); });
    poolWake_.notify_one();
}

void OnvifSoapThread::Worker()
{
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock<std::mutex> l(poolMutex_);
            ++idleWorkers_;
            poolWake_.wait(l, [this] { return stop_ || !ready_.empty(); });
            --idleWorkers_;
            // An empty queue after the wait can only mean a stop. Otherwise the queue is emptied
            // first, and connections taken after a stop are closed without being served.
            if (ready_.empty()) return;   // stopping
            c = std::move(ready_.front());
            ready_.pop_front();
        }
        if (!stop_) Serve(*c);
        Close(std::move(c));
    }
}

void OnvifSoapThread::Serve(Connection& c)
{
    struct soap* s = c.s;
    DeviceBindingService device(s);
    EventBindingService events(s);
    MediaBindingService media(s);
    DisplayBindingService display(s);
    if (soap_begin_serve(s)) {
        // Codes from SOAP_STOP upwards get no SOAP fault.
        if (s->error < SOAP_STOP) soap_send_fault(s);
    } else if (!OnvifRequestAllowed(s, options_.credentials)) {
        soap_send_fault(s);
    } else {
        // SOAP_NO_METHOD means this service does not know the request, so the next one tries. Any
        // other result, success or failure, ends the search.
        int err = device.dispatch();
        if (err == SOAP_NO_METHOD) err = events.dispatch();
        if (err == SOAP_NO_METHOD) err = media.dispatch();
        if (err == SOAP_NO_METHOD) err = display.dispatch();
        if (err && s->error && s->error < SOAP_STOP) soap_send_fault(s);
    }
    // Frees the objects and data made for the request, which is possible only now that the reply
    // or the fault has been sent.
    soap_destroy(s);
    soap_end(s);
}

void OnvifSoapThread::Close(std::unique_ptr<Connection> c)
{
    // Needs a runtime copy, which Accept guarantees. The socket is closed before the count drops,
    // so a new connection is not let in on the strength of one still open.
    soap_force_closesock(c->s);
    soap_free(c->s);
    std::lock_guard<std::mutex> l(poolMutex_);
    --open_;
}
