/*
 * Sends queued pictures to one TCP client from a thread of its own. AddImage fills the queue on
 * the caller's thread and Main empties it, both under queueMutex_, which also covers the change of
 * connected_, so pictures are taken only while a client is there. Main builds and sends the oldest
 * picture with that lock held, so AddImage waits during a slow send. A failed send closes the
 * client, and Main goes back to accepting.
 */
#include "StreamThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include <wx/log.h>

#include "JpegMessage.h"

namespace {
constexpr size_t kMaxQueued = 3;
constexpr size_t kSendPiece = 4000;
constexpr int kPollSliceMs = 100;
}

StreamThread::~StreamThread()
{
    // The thread uses the members until it ends, so it is joined first. A descriptor is left after
    // that only when InitSocket was called without Run.
    Delete();
    if (listenFd_ >= 0) close(listenFd_);
}

void StreamThread::Run()
{
    // stop_ is not reset, so a Run after Delete starts a thread that ends straight away.
    if (!thread_.joinable()) thread_ = std::thread([this] { Main(); });
}

void StreamThread::Delete()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

int PictureQueue::Add(bool connected, const unsigned char* pixels, int width, int height, int channels)
{
    // No backlog builds up before a client comes.
    if (!connected) return -3;
    if (!pixels || width < 1 || height < 1) return -1;
    if (channels != 1 && channels != 3 && channels != 4) return -1;
    // A full queue refuses the new picture and keeps the older ones.
    if (entries_.size() >= kMaxQueued) return -2;
    Entry e;
    // The temporary Mat only wraps the caller's pixels, and copyTo makes the copy, so the caller
    // may free them on return.
    cv::Mat(height, width, CV_8UC(channels), const_cast<unsigned char*>(pixels)).copyTo(e.image);
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &e.queued);
    entries_.push_back(std::move(e));
    return 1;
}

int StreamThread::AddImage(const unsigned char* pixels, int width, int height, int channels)
{
    std::lock_guard<std::mutex> l(queueMutex_);
    return queue_.Add(connected_, pixels, width, height, channels);
}

bool StreamThread::InitSocket()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    const int on = 1;
    bool ok = fd >= 0 && inet_pton(AF_INET, address.c_str(), &a.sin_addr) == 1;
    if (ok) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ok = ok && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 10) == 0;
    if (!ok) {
        if (fd >= 0) close(fd);
        wxLogWarning("WARNING: Cannot open socket port: %d", static_cast<int>(port));
        return false;
    }
    // Read back because with port 0 the system chooses the number.
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    boundPort_ = ntohs(a.sin_port);
    listenFd_ = fd;
    return true;
}

void StreamThread::CloseClient()
{
    if (clientFd_ >= 0) close(clientFd_);
    clientFd_ = -1;
    connected_ = false;
}

bool StreamThread::SendAll(const uint8_t* data, size_t size)
{
    size_t sent = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(sendLimitMs);
    while (sent < size) {
        pollfd p{clientFd_, POLLOUT, 0};
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || poll(&p, 1, left) <= 0) return false;   // a client that stops reading is dropped
        const size_t piece = std::min(kSendPiece, size - sent);
        const ssize_t n = send(clientFd_, data + sent, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
        // The socket can fill up between poll and send; the piece is then tried again under the
        // same deadline.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
        // Renewed after each piece, so the limit measures a standstill and not the whole message.
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(sendLimitMs);
    }
    return true;
}

int StreamThread::SendJpegSnapshot(const Entry& entry)
{
    std::vector<uint8_t> message;
    const int built = BuildJpegMessage(sizeMode, entry.image, entry.queued, message);
    // A picture that cannot be built leaves the client connected; Main drops it from the queue all
    // the same.
    if (built != 1) return built;
    if (!SendAll(message.data(), message.size())) {
        CloseClient();
        return 0;
    }
    return 1;
}

void StreamThread::Main()
{
    CloseClient();
    // The port is tried once; after a failure the thread only waits for the stop flag.
    if (!InitSocket()) {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    } else {
        while (!stop_) {
            // Wait for a client in short slices, so that a stop is seen at once.
            pollfd p{listenFd_, POLLIN, 0};
            if (poll(&p, 1, kPollSliceMs) <= 0) continue;
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            {
                std::lock_guard<std::mutex> l(queueMutex_);
                clientFd_ = fd;
                connected_ = true;
            }
            // Nothing is read from the client, so its leaving shows only when a send fails. Up to
            // two pictures can then remain, and the next client gets them first.
            while (connected_ && !stop_) {
                {
                    std::lock_guard<std::mutex> l(queueMutex_);
                    if (!queue_.Empty()) {
                        SendJpegSnapshot(queue_.Oldest());   // a failed send has disconnected the client
                        queue_.DropOldest();
                    }
                }
                // Slept without the lock, which gives AddImage its turn.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    std::lock_guard<std::mutex> l(queueMutex_);
    CloseClient();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    queue_.Clear();
}
