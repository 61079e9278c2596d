#pragma once
// Peers for the RTSP server tests: ffmpeg/ffprobe runs with their output captured, and a small
// RTSP client speaking the requests by hand where a step (PAUSE, a lone DESCRIBE) must be staged.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NetVideo.h"

extern char** environ;

namespace rtsptest {

// A temporary folder removed with its files at the end.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/dorv-rtsp-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir()
    {
        const std::string cmd = path;
        if (!cmd.empty()) {
            pid_t pid = 0;
            const char* argv[] = {"rm", "-rf", cmd.c_str(), nullptr};
            if (posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
                waitpid(pid, nullptr, 0);
        }
    }
    std::string path;
};

// A peer program whose standard output goes to a file.
class Peer {
public:
    Peer(const std::vector<std::string>& argv, const std::string& outFile)
    {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Peer() { Kill(); }
    void Signal(int sig)
    {
        if (pid_ > 0) kill(pid_, sig);
    }
    void Kill()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Waits up to limit for the program to end by itself; its exit status, or -1 if it did not.
    int Wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program to its end (killed after limit) and returns what it printed.
inline std::string Run(const std::vector<std::string>& argv, const std::string& dir,
                       std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    static int n = 0;
    const std::string out = dir + "/run" + std::to_string(++n) + ".txt";
    Peer p(argv, out);
    p.Wait(limit);
    p.Kill();
    return ReadFile(out);
}

inline std::string Url(int port, const std::string& path) { return "rtsp://127.0.0.1:" + std::to_string(port) + path; }

// "codec,width,height" of the first video stream at that address as ffprobe sees it.
inline std::string ProbeUri(const std::string& uri, const std::string& dir, const std::string& transport = "tcp")
{
    std::string s = Run({"ffprobe", "-v", "error", "-rtsp_transport", transport, "-select_streams", "v:0",
                         "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", uri},
                        dir);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

inline std::string Probe(int port, const std::string& path, const std::string& dir,
                         const std::string& transport = "tcp")
{
    return ProbeUri(Url(port, path), dir, transport);
}

// Frames in a recorded file, counted by ffprobe.
inline int CountFrames(const std::string& file, const std::string& dir)
{
    const std::string s = Run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "csv=p=0", file},
                              dir);
    return std::atoi(s.c_str());
}

// An RTSP client over one TCP connection, requests written by hand.
class RawClient {
public:
    // A receive buffer of rcvbuf bytes (0: the system's) keeps a client that stops reading from
    // taking in much before the server sees it stalled.
    explicit RawClient(int port, int rcvbuf = 0) : port_(port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (rcvbuf > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient()
    {
        if (fd_ >= 0) close(fd_);
    }
    struct Reply {
        int status = 0;
        std::string headers;
        std::string body;
    };
    // Sends one request and reads its reply, skipping interleaved RTP; status 0 when none
    // came within limit.
    Reply Request(const std::string& method, const std::string& url, const std::string& extra = "",
                  std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::string req = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) + "\r\n";
        if (!session_.empty()) req += "Session: " + session_ + "\r\n";
        req += extra + "\r\n";
        Reply r;
        if (fd_ < 0 || send(fd_, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) return r;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const size_t head = buf_.find("\r\n\r\n");
            if (!buf_.empty() && buf_[0] == '$') {
                if (buf_.size() >= 4) {
                    const size_t len = (static_cast<unsigned char>(buf_[2]) << 8) | static_cast<unsigned char>(buf_[3]);
                    if (buf_.size() >= 4 + len) {
                        Take(len);
                        continue;
                    }
                }
            } else if (head != std::string::npos) {
                r.headers = buf_.substr(0, head + 4);
                size_t body = 0;
                const size_t cl = r.headers.find("Content-Length:");
                if (cl != std::string::npos) body = std::strtoul(r.headers.c_str() + cl + 15, nullptr, 10);
                if (buf_.size() >= head + 4 + body) {
                    r.body = buf_.substr(head + 4, body);
                    buf_.erase(0, head + 4 + body);
                    if (r.headers.compare(0, 9, "RTSP/1.0 ") == 0) r.status = std::atoi(r.headers.c_str() + 9);
                    const size_t s = r.headers.find("Session:");
                    if (s != std::string::npos && session_.empty()) {
                        size_t b = s + 8;
                        while (b < r.headers.size() && r.headers[b] == ' ') ++b;
                        const size_t e = r.headers.find_first_of(";\r", b);
                        session_ = r.headers.substr(b, e - b);
                    }
                    return r;
                }
            }
            if (!Fill(end)) return r;
        }
    }
    // Reads interleaved data for a while, or until done says so; the RTP bytes seen so far grow.
    void Drain(std::chrono::milliseconds span, const std::function<bool()>& done = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (Fill(end)) {
            // Every whole packet read so far, then one erase: a fast stream stays cheap to follow.
            size_t at = 0;
            while (buf_.size() - at >= 4 && buf_[at] == '$') {
                const size_t len =
                    (static_cast<unsigned char>(buf_[at + 2]) << 8) | static_cast<unsigned char>(buf_[at + 3]);
                if (buf_.size() - at < 4 + len) break;
                Count(at, len);
                at += 4 + len;
            }
            buf_.erase(0, at);
            if (done && done()) return;
        }
    }
    // Reads and drops whatever comes until the server closes the connection; false if it was
    // still open after limit.
    bool WaitClosed(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char tmp[65536];
            if (recv(fd_, tmp, sizeof tmp, 0) <= 0) return true;
        }
    }
    bool Connected() const { return fd_ >= 0; }
    size_t rtpBytes = 0;
    // RTP timestamps of the packets that end a picture (marker bit set) on channel 0.
    std::vector<uint32_t> pictureStamps;

private:
    // Notes the interleaved packet of len bytes whose header starts at at.
    void Count(size_t at, size_t len)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(buf_.data()) + at;
        if (p[1] == 0 && len >= 12 && (p[4 + 1] & 0x80))
            pictureStamps.push_back((uint32_t(p[8]) << 24) | (uint32_t(p[9]) << 16) | (uint32_t(p[10]) << 8) | p[11]);
        rtpBytes += len;
    }
    void Take(size_t len)
    {
        Count(0, len);
        buf_.erase(0, 4 + len);
    }
    bool Fill(std::chrono::steady_clock::time_point end)
    {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        char tmp[65536];
        const ssize_t n = recv(fd_, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf_.append(tmp, static_cast<size_t>(n));
        return true;
    }
    int port_;
    int fd_ = -1;
    int cseq_ = 0;
    std::string session_;
    std::string buf_;
};

// Pushes one picture every period from a thread of its own, like a grab thread.
class Pusher {
public:
    Pusher(NetVideo& net, const wxString& name, int w, int h, std::vector<uint8_t> pixels,
           std::chrono::milliseconds period = std::chrono::milliseconds(100))
        : net_(net), name_(name), w_(w), h_(h), pixels_(std::move(pixels))
    {
        thread_ = std::thread([this, period] {
            // A steady cadence however long a push takes, as a camera's.
            auto next = std::chrono::steady_clock::now();
            while (!stop_) {
                net_.SetLiveStreamSize(name_, w_, h_);
                net_.PushLiveFrame(name_, pixels_.data(), w_, h_);
                ++pushes;
                next += period;
                if (next < std::chrono::steady_clock::now()) next = std::chrono::steady_clock::now();
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~Pusher()
    {
        stop_ = true;
        thread_.join();
    }
    std::atomic<long> pushes{0};

private:
    NetVideo& net_;
    wxString name_;
    int w_, h_;
    std::vector<uint8_t> pixels_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace rtsptest
