#pragma once
// What the SkyClock suites share: a pseudo-terminal standing in for the receiver, a
// recording clock setter (no test moves the machine's clock) and RMC sentences.
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SystemClock.h"

namespace skytest {

struct Pty {
    int master = -1;
    int slave = -1;
    std::string name;
    Pty()
    {
        char n[128] = {};
        if (openpty(&master, &slave, n, nullptr, nullptr) == 0) name = n;
    }
    ~Pty() { CloseAll(); }
    bool Write(const std::string& s) const { return write(master, s.data(), s.size()) == ssize_t(s.size()); }
    void CloseAll()
    {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
        master = slave = -1;
    }
};

class RecordingSetter : public ClockSetter {
public:
    bool SetUtc(const UtcTime& t) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_.push_back(FormatUtcTime(t));
        return true;
    }
    std::vector<std::string> Set()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return set_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> set_;
};

// "$" + body + "*hh" with the right checksum, and a line end.
inline std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

inline std::string Rmc(const std::string& time = "123519.00", const std::string& date = "150624",
                       const std::string& status = "A")
{
    return Sentence("GPRMC," + time + "," + status + ",4807.038,N,01131.000,E,022.4,084.4," + date + ",003.1,W");
}

} // namespace skytest
