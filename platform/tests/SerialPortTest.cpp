// The serial line on a real pseudo-terminal pair: the test writes the master, the port
// reads the slave.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "OpenSslCli.h"
#include "platform/SerialPort.h"

using namespace vaulttest;

namespace {

// Owns both ends of the pair; name is the slave's path, which the port opens for itself. It stays
// empty when openpty fails, so tests check it or the result of Open.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string name;
    Pty()
    {
        char n[128] = {};
        if (openpty(&master, &slave, n, nullptr, nullptr) == 0) name = n;
    }
    ~Pty()
    {
        // A test may close an end itself and set it to -1, which keeps the same descriptor number
        // from being closed twice.
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void Write(const std::string& s) const { ASSERT_EQ(write(master, s.data(), s.size()), ssize_t(s.size())); }
};

} // namespace

TEST(SerialPort, OpensATerminalOnlyAtASupportedRate)
{
    Pty pty;
    ASSERT_FALSE(pty.name.empty());
    SerialPort port;
    EXPECT_EQ(port.Open(pty.name, 12345), 0);        // no such rate
    EXPECT_EQ(port.Open(pty.name, 9600, 7, 0, 1), 0);
    EXPECT_EQ(port.Open(pty.name, 9600, 8, 2, 1), 0);
    EXPECT_EQ(port.Open("/dev/does-not-exist", 9600), 0);
    TempDir dir;
    WriteAll(dir / "plain", "not a line");
    EXPECT_EQ(port.Open(dir / "plain", 9600), 0);      // a file is no terminal
    // A character device, yet no terminal.
    EXPECT_EQ(port.Open("/dev/null", 9600), 0);
    // The refused opens must leave the port closed and still usable, as the next Open shows.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Open(pty.name, 4800), 1);
    EXPECT_TRUE(port.IsOpen());
}

TEST(SerialPort, ASecondOpenerIsRefusedUntilTheFirstCloses)
{
    Pty pty;
    SerialPort first, second;
    ASSERT_EQ(first.Open(pty.name, 9600), 1);
    // Both ports live in one process, so the exclusion must hold between two opens of the same
    // process too.
    EXPECT_EQ(second.Open(pty.name, 9600), 0);
    first.Close();
    EXPECT_EQ(second.Open(pty.name, 9600), 1);
}

TEST(SerialPort, ReadsWhatArrivedAndEndsAtItsTimeOut)
{
    Pty pty;
    SerialPort port;
    ASSERT_EQ(port.Open(pty.name, 9600), 1);
    char buf[256];
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Read(buf, 5), 0);   // nothing within 150 ms
    // The 10 ms below the nominal time-out leave room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(140));
    pty.Write("$GPRMC,1\r\n");
    const int n = port.Read(buf, 10);   // exactly what was asked for: returns at once
    ASSERT_EQ(n, 10);
    // Carriage return and line feed arrive unchanged, so the line must be raw: a terminal's usual
    // input handling would turn the first into the second.
    EXPECT_EQ(std::string(buf, 10), "$GPRMC,1\r\n");
    pty.Write("abc");
    EXPECT_EQ(port.Read(buf, 200), 3);   // fewer bytes: returned at the time-out
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(SerialPort, AVanishedDeviceIsAnError)
{
    Pty pty;
    SerialPort port;
    ASSERT_EQ(port.Open(pty.name, 9600), 1);
    close(pty.slave);
    pty.slave = -1;
    close(pty.master);
    pty.master = -1;
    char buf[16];
    EXPECT_EQ(port.Read(buf, 16), -1);
    port.Close();
    // A closed port gives -1 as well, not the 0 that means nothing arrived in time.
    EXPECT_EQ(port.Read(buf, 16), -1);
}
