// The reader thread on a pseudo-terminal: the test writes the master side, the reader
// opens the slave as its device.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "DBThread.h"
#include "PeerProcess.h"
#include "SkyClockTestSupport.h"

using namespace skyclock;
using namespace skytest;

namespace {

// The reader's thread adds lines while the test's thread counts them, so both hold the mutex. The
// sink keeps a pointer to this object, which is why the tests declare it before the reader and so
// destroy it after.
class Lines {
public:
    StatusSink Sink()
    {
        return [this](const std::string& l) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(l.substr(l.find(": ") + 2));
        };
    }
    int Count(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const std::string& l : lines_) n += l.find(what) == 0;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The device is what gets opened; port 4 only shows in the messages, as "PORT4". Default arguments
// enable setting with a period of 60 minutes.
SkyClockSettings OnDevice(const std::string& device, int enable = 1, int period = 60)
{
    SkyClockSettings s = DefaultSettings();
    s.port = 4;
    s.device = device;
    s.enable = enable;
    s.period = period;
    return s;
}

} // namespace

TEST(SkyClockReader, ASentenceOnTheLineSetsTheClock)
{
    Pty pty;
    RecordingSetter setter;
    ClockSetterScope scope(setter);
    // Two hours of running time exceed the 60 minute period, so the first sentence may set the
    // clock at once.
    ManualClock clock(2 * 3600 * 1000);
    Lines lines;
    DBThread reader(lines.Sink(), OnDevice(pty.name), clock);
    reader.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return lines.Count("PORT4 opened") == 1; }));
    ASSERT_TRUE(pty.Write(Rmc()));
    ASSERT_TRUE(camtest::WaitFor([&] { return !setter.Set().empty(); }));
    EXPECT_EQ(setter.Set(), std::vector<std::string>{"2024-06-15 12:35:19.500"});
    // A second sentence within the period: no second setting.
    ASSERT_TRUE(pty.Write(Rmc("123520")));
    ASSERT_TRUE(camtest::WaitFor([&] { return lines.Count("TIME DETECTED") >= 1; }));
    reader.Stop();
    EXPECT_EQ(setter.Set().size(), 1u);
    EXPECT_EQ(lines.Count("TIME SYNCRONIZATION"), 1);
}

TEST(SkyClockReader, DisabledItReadsButNeverSets)
{
    Pty pty;
    RecordingSetter setter;
    ClockSetterScope scope(setter);
    ManualClock clock(2 * 3600 * 1000);
    Lines lines;
    // With period 0 nothing but the enable flag keeps the clock from being set.
    DBThread reader(lines.Sink(), OnDevice(pty.name, 0, 0), clock);
    reader.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return lines.Count("PORT4 opened") == 1; }));
    ASSERT_TRUE(pty.Write(Rmc()));
    ASSERT_TRUE(camtest::WaitFor([&] { return lines.Count("TIME DETECTED") == 1; }));
    reader.Stop();
    EXPECT_TRUE(setter.Set().empty());
}

TEST(SkyClockReader, AVanishedReceiverIsOpenedAgainUntilStopped)
{
    // Held by pointer so that the test can close both ends while the reader is still running.
    auto pty = std::make_unique<Pty>();
    ManualClock clock(1000);
    Lines lines;
    DBThread reader(lines.Sink(), OnDevice(pty->name), clock);
    reader.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return lines.Count("PORT4 opened") == 1; }));
    pty.reset();   // the receiver is unplugged: its device goes away
    // A second failure shows that the reader goes on trying after the first.
    ASSERT_TRUE(camtest::WaitFor([&] { return lines.Count("PORT4 cannot be opened") >= 2; }));
    // Measured in real time: Stop must return promptly even if the reader is in the middle of a
    // retry wait.
    const auto t0 = std::chrono::steady_clock::now();
    reader.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(SkyClockReader, AMissingDeviceIsRetriedEveryTwentySeconds)
{
    ManualClock clock(1000);
    Lines lines;
    DBThread reader(lines.Sink(), OnDevice("/dev/no-such-gps"), clock);
    reader.Start();
    // Three failures have two waits between them, so the tick must go from 1000 to at least 1000 +
    // 2 * 20000 = 41000.
    ASSERT_TRUE(camtest::WaitFor([&] { return lines.Count("PORT4 cannot be opened") >= 3; }));
    reader.Stop();
    // Each retry waited its 20 s on the manual clock.
    EXPECT_GE(clock.Tick(), 1000u + 2 * 20000u);
}

TEST(SkyClockReader, ASecondReaderOfTheSameLineKeepsRetrying)
{
    Pty pty;
    ManualClock clock(1000);
    Lines first, second;
    DBThread a(first.Sink(), OnDevice(pty.name), clock);
    a.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return first.Count("PORT4 opened") == 1; }));
    // The first reader still holds the line, so opening it again is refused although the device
    // exists.
    DBThread b(second.Sink(), OnDevice(pty.name), clock);
    b.Start();
    ASSERT_TRUE(camtest::WaitFor([&] { return second.Count("PORT4 cannot be opened") >= 2; }));
    // The second reader has to stop first: if the first let go of the line earlier, a retry could
    // open it and break the count of 0 below.
    b.Stop();
    a.Stop();
    EXPECT_EQ(second.Count("PORT4 opened"), 0);
}
