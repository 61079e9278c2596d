/*
 * Turns a device path into an exclusively held raw serial line and reads it against a deadline.
 * Open drops the previous device, configures the new descriptor and stores it in fd_ only at the
 * very end, so a non-negative fd_ means a configured line to Read and Close. Read reports a failed
 * device but leaves fd_ set, so the line counts as open until Close runs.
 */
#include "SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

SerialPort::~SerialPort() { Close(); }

unsigned SerialPort::SpeedOf(int baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    // Zero is also the value of B0, which means hang up in termios, so Open refuses it before
    // setting a speed.
    default: return 0;
    }
}

int SerialPort::Open(const std::string& device, int baudRate, int dataBits, int parity, int stopBits)
{
    Close();
    const speed_t speed = SpeedOf(baudRate);
    if (device.empty() || speed == 0 || dataBits != 8 || parity != 0 || stopBits != 1) return 0;
    // O_NONBLOCK keeps open from waiting for a carrier signal, and O_NOCTTY keeps the line from
    // becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    auto fail = [fd] {
        ::close(fd);
        return 0;
    };
    if (!isatty(fd)) return fail();
    // The lock keeps out every other opener (root included, who passes TIOCEXCL).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail();
    ioctl(fd, TIOCEXCL);
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return fail();
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with what is there; all waiting is left to poll in
    // Read.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return fail();
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail();
    // DTR and RTS off where the line has them (a pseudo-terminal has not).
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    fd_ = fd;
    return 1;
}

int SerialPort::Read(char* buffer, int n)
{
    if (fd_ < 0 || n <= 0) return fd_ < 0 ? -1 : 0;
    using Clock = std::chrono::steady_clock;
    // Fixed once for the whole call, so a slow trickle of bytes cannot extend it: 10 bytes get 200
    // ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(10 * n + 100);
    int got = 0;
    while (got < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        // Tested before the hang-up flags, so bytes that arrived before a disconnect are still
        // delivered.
        if (p.revents & POLLIN) {
            const ssize_t k = ::read(fd_, buffer + got, static_cast<size_t>(n - got));
            if (k > 0) {
                got += static_cast<int>(k);
                continue;
            }
            if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            return got > 0 ? got : -1;   // end of file or an error: the device is gone
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return got > 0 ? got : -1;
    }
    return got;
}

void SerialPort::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
