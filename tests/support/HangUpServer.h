#pragma once
// A loopback "server" on the test database's port that accepts and hangs up at once: a
// database host that cannot be used. A refused connection will not do here: with
// "Server=<host>,1433" the PostgreSQL client takes "1433" for a second host (0.0.5.153)
// and would try it, off the loopback, after a refusal; after a hang-up it stops.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

class HangUpServer {
public:
    // Listens on 127.x.y.z (never 127.0.0.1) at port; address() is empty when no
    // address could be bound.
    explicit HangUpServer(int port)
    {
        const unsigned seed = static_cast<unsigned>(getpid());
        for (unsigned i = 0; i < 64 && fd_ < 0; ++i) {
            const unsigned n = seed * 64 + i;
            const std::string addr = "127.1." + std::to_string((n >> 8) % 250 + 1) + "." + std::to_string(n % 250 + 2);
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
            if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(fd, 16) == 0) {
                fd_ = fd;
                address_ = addr;
            } else {
                close(fd);
            }
        }
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~HangUpServer()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    const std::string& address() const { return address_; }

private:
    void Run()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c >= 0) close(c);
            }
        }
    }

    int fd_ = -1;
    std::string address_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

inline int TestDbPort()
{
    const char* p = std::getenv("DORV_TEST_DB_PORT");
    return p ? std::atoi(p) : 5432;
}
