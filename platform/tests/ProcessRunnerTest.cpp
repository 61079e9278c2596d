// External programs started with an argument vector: what they receive and inherit, and
// the time limit that kills their whole group.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "OpenSslCli.h"
#include "PeerProcess.h"
#include "SlowFirstReading.h"
#include "platform/Paths.h"
#include "platform/ProcessRunner.h"
#include "platform/Tick.h"

using namespace vaulttest;

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A clock that stands still until the test moves it; its sleeps are short real ones.
class HeldClock : public Clock {
public:
    std::uint32_t Tick() override { return now.load(); }
    void SleepMs(unsigned) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    std::atomic<std::uint32_t> now{1000};
};

} // namespace

TEST(ProcessRunner, ArgumentsArriveWholeAndNothingIsInherited)
{
    TempDir dir;
    const std::string script = dir / "dump.sh";
    WriteAll(script,
             "#!/bin/sh\nout=\"$1\"; shift\n"
             "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n"
             "ls /proc/$$/fd > \"$out.fd\"\n"
             "cat > \"$out.in\"\n"
             "ps -o pgid= -p $$ | tr -d ' ' > \"$out.pgid\"\n"
             "exit 3\n");
    chmod(script.c_str(), 0755);
    const int leaked = open("/dev/null", O_RDONLY);   // without close-on-exec
    ASSERT_GE(leaked, 3);
    const std::string out = dir / "args";
    const ProcessOutcome r = RunProcess({script, out, "a b", "$(touch x)", "q\"uote", "semi;colon", "new\nline", ""});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(Slurp(out), "[a b]\n[$(touch x)]\n[q\"uote]\n[semi;colon]\n[new\nline]\n[]\n");
    EXPECT_FALSE(FileExists(dir / "x"));
    EXPECT_EQ(Slurp(out + ".in"), "");   // standard input is /dev/null
    std::istringstream fds(Slurp(out + ".fd"));
    std::string fd;
    while (fds >> fd) EXPECT_NE(std::stoi(fd), leaked) << "descriptor inherited";
    const std::string pgid = Slurp(out + ".pgid");
    EXPECT_NE(std::stoi(pgid), getpgrp());   // a group of its own
    close(leaked);
}

TEST(ProcessRunner, AMissingProgramIsNotStarted)
{
    ProcessOutcome r = RunProcess({"/nonexistent/program"});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
    r = RunProcess({});
    EXPECT_FALSE(r.started);
}

TEST(ProcessRunner, AtTheLimitTheWholeGroupIsKilledAndReaped)
{
    TempDir dir;
    const std::string script = dir / "hang.sh";
    // A child that would outlive its parent keeps the group alive too.
    WriteAll(script, "#!/bin/sh\nsleep 1000 &\necho $! > \"$1.child\"\necho started > \"$1\"\nwait\n");
    chmod(script.c_str(), 0755);
    // The program's mark may come before the runner is back from starting it: the limit
    // must already run by then.
    SlowFirstReading<HeldClock> clock;
    std::atomic<bool> done{false};
    ProcessOutcome r;
    std::thread runner([&] {
        r = RunProcess({script, dir / "mark"}, 10000, &clock);
        done = true;
    });
    ASSERT_TRUE(camtest::WaitFor([&] { return Slurp(dir / "mark") == "started\n"; }));
    clock.now += 9999;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());   // not before the limit
    clock.now += 1;
    const bool endedAtTheLimit = camtest::WaitFor([&] { return done.load(); });
    if (!endedAtTheLimit) clock.now += 100000;   // lets the runner end, for the report
    runner.join();
    EXPECT_TRUE(endedAtTheLimit) << "the limit did not run from the program's start";
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    const int child = std::stoi(Slurp(dir / "mark.child"));
    EXPECT_TRUE(camtest::WaitFor([&] { return kill(child, 0) != 0; }));   // the grandchild went too
}

TEST(ProcessRunner, OutputIsCollectedWhenAskedAndBoundedWhateverTheProgramWrites)
{
    TempDir dir;
    const std::string script = dir / "talk.sh";
    // More than a pipe holds, so the program would wait for ever on a reader that only waits.
    WriteAll(script, "#!/bin/sh\nprintf 'first line\\n'\nhead -c 200000 /dev/zero | tr '\\0' x\nexit 4\n");
    chmod(script.c_str(), 0755);
    std::string output = "stale";
    const ProcessOutcome r = RunProcess({script}, 0, nullptr, &output);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 4);
    ASSERT_EQ(output.size(), kMaxProcessOutput);
    EXPECT_EQ(output.substr(0, 12), "first line\nx");
    EXPECT_EQ(output.find_first_not_of('x', 11), std::string::npos);

    const ProcessOutcome none = RunProcess({"/nonexistent/program"}, 1000, nullptr, &output);
    EXPECT_FALSE(none.started);
    EXPECT_EQ(output, "");
}
