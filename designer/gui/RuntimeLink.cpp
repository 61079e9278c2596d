/*
 * Carries out one transfer with the runtime over a fresh TCP connection and can do so on a thread
 * of its own. RunRuntimeLink connects, then branches on the mode: a reboot or an upload sends its
 * bytes and waits for one answer, a download collects bytes until the package is complete and
 * installs it. StartThread wraps that call and posts the outcome to its owner.
 */
#include "RuntimeLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "MessageIds.h"
#include "ProjectPackage.h"
#include "platform/Beep.h"
#include "platform/SecretBox.h"
#include "platform/Tick.h"

namespace {
constexpr const char* kDownloadRequest = "<DOWNLOAD>DWN<\\DOWNLOAD>";
constexpr const char* kRebootRequest = "<REQREBOOT><\\REQREBOOT>";
constexpr size_t kReadChunk = 1000;

class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool Connect(const Socket& s, const RuntimeLinkJob& job)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(job.port));
    if (s.fd() < 0 || job.port <= 0 || job.port > 65535 || inet_pton(AF_INET, job.address.c_str(), &to.sin_addr) != 1)
        return false;
    while (connect(s.fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        if (errno != EINTR) return false;
    // One second for a single send or receive. The limits are set after connect, so they do not
    // shorten the connection attempt.
    const timeval limit{1, 0};
    setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return true;
}

bool SendAll(const Socket& s, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE could end the designer. send may also take just a part of the bytes, hence the
        // loop.
        const ssize_t n = send(s.fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One receive of at most max bytes; empty when the peer closed, failed or stayed silent.
std::string ReceiveSome(const Socket& s, size_t max)
{
    std::string bytes(max, '\0');
    ssize_t n;
    do {
        n = recv(s.fd(), &bytes[0], max, 0);
    } while (n < 0 && errno == EINTR);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

bool AnswerIsOk(const Socket& s)
{
    const std::string answer = ReceiveSome(s, kReadChunk);
    return answer.find("<OK>") != std::string::npos;
}

bool Download(const Socket& s, const RuntimeLinkJob& job)
{
    // The limit runs from the request: the runtime may answer before this thread is back
    // from sending it.
    Clock& clock = job.clock ? *job.clock : Clock::System();
    const std::uint32_t start = clock.Tick();
    if (!SendAll(s, kDownloadRequest)) return false;
    std::string package;
    PackageScanner scanner;
    for (;;) {
        const std::string more = ReceiveSome(s, kReadChunk);
        // One second of silence looks the same as a closed connection here, and either ends the
        // download.
        if (more.empty()) return false;
        if (TickElapsed(start, clock.Tick()) >= kDownloadLimitMs) return false;
        // With 999000 bytes held, a further 999 are accepted and 1000 are refused. Both limits are
        // tested before completeness, so a last piece that is late or too large fails the download
        // even if it would finish the package.
        if (package.size() + more.size() >= kMaxPackageBytes) return false;
        package += more;
        scanner.Scan(package.data(), package.size());
        if (scanner.Complete())
            return ReceiveProjectPackage(package.data(), package.size(), job.receiveFolder);
    }
}
}

bool RunRuntimeLink(const RuntimeLinkJob& job)
{
    Socket s;
    if (!Connect(s, job)) {
        PlatformBeep(1500, 50);
        return false;
    }
    switch (job.mode) {
    case kRuntimeReboot:
        return SendAll(s, kRebootRequest) && AnswerIsOk(s);
    case kRuntimeUpload: {
        const SecretBox box(job.keyFolder);
        return SendAll(s, BuildProjectPackage(job.projectFolder, job.projectName, box)) && AnswerIsOk(s);
    }
    case kRuntimeDownload:
        return Download(s, job);
    default:
        return false;
    }
}

// The job is held by value, but owner and job.clock stay bare pointers and have to live until the
// thread has finished with them.
StartThread::StartThread(wxEvtHandler* owner, RuntimeLinkJob job)
    : wxThread(wxTHREAD_DETACHED), owner_(owner), job_(std::move(job))
{
}

StartThread::~StartThread() = default;

bool StartThread::Launch(wxEvtHandler* owner, const RuntimeLinkJob& job)
{
    auto* thread = new StartThread(owner, job);
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        // A detached thread deletes itself after it has run, so delete is right only when it did
        // not start. After a successful Run the pointer must not be used again.
        delete thread;
        return false;
    }
    return true;
}

wxThread::ExitCode StartThread::Entry()
{
    const bool done = RunRuntimeLink(job_);
    // Posted before the pause below, so the owner learns of a failure without waiting for it.
    PostDorvMessage(owner_, done ? ID_RUNTIME_LINK_DONE : ID_RUNTIME_LINK_FAILED, job_.mode);
    // A failed connection is not retried at once.
    if (!done) (job_.clock ? *job_.clock : Clock::System()).SleepMs(1000);
    return nullptr;
}
