// TaskHook's processor on a program folder of its own: list results, owner data and the
// program's arguments, passed whole; a program that never ends is killed at the limit.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MyProcessor.h"
#include "OpenSslCli.h"
#include "PeerProcess.h"
#include "TaskHookTestSupport.h"
#include "platform/Paths.h"

using namespace taskhook;
using namespace hooktest;

namespace {

// The ten values in the order ApplySettings reads them: alarm codes 1, 2 and 4, direction
// outgoing, and one tolerance used for both lists.
wxString Answer(const std::string& command, const std::string& white, const std::string& black,
                const std::string& additional = " ", int tolerance = 0)
{
    const std::string values[] = {command, white, black, "1", "2", "4", "Outgoing", std::to_string(tolerance),
                                  std::to_string(tolerance), additional};
    wxString t = "<RETURN>\n";
    for (const std::string& v : values)
        t << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v.c_str()) << "<\\VALUE>\n<\\PARAMETER>\n";
    return t + "<\\RETURN>\n";
}

// The image path and the integrator's name contain a space, so an argument split on its way to the
// program would show.
TransitArgs Transit(const std::string& plate)
{
    TransitArgs a;
    a.plate = wxString::FromUTF8(plate.c_str());
    a.imageFile = "/img/2024/a b.jpg";
    a.integratorName = "Int 1";
    a.laneId = 3;
    a.placeId = 42;
    return a;
}

// The argument lists the dumper received, one vector per run.
std::vector<std::vector<std::string>> Runs(const std::string& out)
{
    // Starts with one open run, and each "--" line closes it by opening the next. The last entry
    // is therefore the one after the final marker and is removed at the end: an empty file gives
    // no runs, and a run without its marker is not counted.
    std::vector<std::vector<std::string>> runs(1);
    const std::string text = Slurp(out);
    size_t pos = 0;
    while (pos < text.size()) {
        if (text.compare(pos, 3, "--\n") == 0) {
            runs.emplace_back();
            pos += 3;
            continue;
        }
        // A value ends at "]" followed by a line break, not at the first line break, so a plate
        // such as "C D\nE" is read back whole.
        const size_t end = text.find("]\n", pos);
        if (text[pos] != '[' || end == std::string::npos) break;
        runs.back().push_back(text.substr(pos + 1, end - pos - 1));
        pos = end + 2;
    }
    runs.pop_back();
    return runs;
}

// Gives each test its own temporary folder, which serves as the program folder and holds the
// script, its output and the plate list.
class TaskHookRun : public ::testing::Test {
protected:
    std::string Folder() const { return dir.path(); }
    vaulttest::TempDir dir;
};

} // namespace

// Runs the same processor through combinations of checks and plates. The black-list code 4 wins
// over a white-list match, 0 stands for a white-list match, and -1 remains when no check had a
// result to report.
TEST_F(TaskHookRun, AlarmCodesAndOwnerReachTheProgram)
{
    const std::string out = dir / "args.txt";
    WriteArgvDumper(dir / "hook.sh", out);
    PlateRow white{"AB123CD", 0};
    white.cardId = "1234";
    white.owner = "Anna Maria Rossi";
    white.note = "staff car";
    PlateRow black{"AB123CD", 1};
    PlateRow expired{"EX000PD", 0};
    expired.stop = "2001-01-01 00:00:00";
    WritePlateList(dir / "Dazivezi.vu", {white, black, expired, {"WH111TE", 0}});
    struct Case {
        std::string white, black, plate;
        std::string alarm;
    } cases[] = {
        {"YES", "YES", "AB123CD", "4"},   // on both lists: the black-list code
        {"YES", "NO", "AB123CD", "0"},
        {"NO", "NO", "AB123CD", "-1"},
        {"YES", "YES", "WH111TE", "0"},
        {"YES", "YES", "ZZ999ZZ", "1"},   // not on the white list
        {"YES", "YES", "EX000PD", "2"},   // expired
        {"NO", "YES", "ZZ999ZZ", "-1"},
    };
    MyProcessor p(Folder());
    for (const Case& c : cases) {
        // Removes the output of the case before, so that exactly one run is expected in the file.
        unlink(out.c_str());
        p.SetSettings(Answer("hook.sh", c.white, c.black));   // relative: under the program folder
        p.Start(PluginStartArgs());
        EXPECT_EQ(p.ProcessTransit(Transit(c.plate)), 0);
        const auto runs = Runs(out);
        ASSERT_EQ(runs.size(), 1u) << c.plate;
        // The dumper does not record the program's own name, so each index is one lower than in
        // BuildArguments: the alarm is at 2, not 3. The additional text " " adds nothing to the
        // eleven.
        ASSERT_EQ(runs[0].size(), 11u);
        EXPECT_EQ(runs[0][0], c.plate);
        EXPECT_EQ(runs[0][2], c.alarm) << c.white << c.black << c.plate;
    }
    unlink(out.c_str());
    // Start is not called again after this change; the next transit uses the new settings all the
    // same.
    p.SetSettings(Answer("hook.sh", "YES", "YES", "  -a   -b "));
    p.ProcessTransit(Transit("AB123CD"));
    EXPECT_EQ(Runs(out).at(0), (std::vector<std::string>{"AB123CD", "/img/2024/a b.jpg", "4", "Int 1", "3", "42", "1",
                                                          "1234", "Anna", "Maria_Rossi", "staff car", "-a", "-b"}));
    unlink(out.c_str());
    p.ProcessTransit(Transit("NO0WNER"));
    const auto none = Runs(out).at(0);
    // Positions 7 to 10 are badge, first name, last name and note. No row matches this plate, so
    // they keep the defaults, and "Unknown" leaves the last name empty.
    EXPECT_EQ(std::vector<std::string>(none.begin() + 7, none.begin() + 11),
              (std::vector<std::string>{"0", "Unknown", "", "Unknown"}));
}

// Quotes, substitutions and line breaks in plate, owner, note and additional text must reach the
// program as plain characters. That holds only while the arguments go over as a vector and not
// through a shell.
TEST_F(TaskHookRun, HostileTextArrivesUnchangedAndRunsNothing)
{
    const std::string out = dir / "args.txt";
    WriteArgvDumper(dir / "hook.sh", out);
    const std::string plate = "A\"B$(touch x);C D\nE";
    PlateRow r{plate, 0};
    r.owner = "Jo $(touch x) \"Q\";rm";
    r.note = "`touch x`\nnext";
    WritePlateList(dir / "Dazivezi.vu", {r});
    MyProcessor p(Folder());
    p.SetSettings(Answer(dir / "hook.sh", "YES", "NO", "'$(touch x)' ;"));
    p.ProcessTransit(Transit(plate));
    const auto runs = Runs(out);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0][0], plate);
    // The stored plate equals the one read, special characters included, so the white list matches
    // and gives 0.
    EXPECT_EQ(runs[0][2], "0");
    EXPECT_EQ(runs[0][8], "Jo");
    // The underscores come from SplitOwnerName; the other characters of the last name are
    // unchanged.
    EXPECT_EQ(runs[0][9], "$(touch_x)_\"Q\";rm");
    EXPECT_EQ(runs[0][10], "`touch x`\nnext");
    EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 11, runs[0].end()),
              (std::vector<std::string>{"'$(touch", "x)'", ";"}));
    // Looks in the program folder and in the test's working directory, the two places where a
    // relative "touch x" would most likely leave its file.
    EXPECT_FALSE(FileExists(dir / "x"));
    EXPECT_FALSE(FileExists("x"));
}

// A command that does not exist still gives a result of 0 for the transit. CommandPath puts a
// relative command under the program folder and leaves an absolute one as it is.
TEST_F(TaskHookRun, AMissingCommandRunsNothingAndTheListIsNeverCreated)
{
    MyProcessor p(Folder());
    p.SetSettings(Answer("nothing-here.sh", "YES", "YES"));
    EXPECT_EQ(p.ProcessTransit(Transit("AB123CD")), 0);
    EXPECT_FALSE(FileExists(dir / "Dazivezi.vu"));
    EXPECT_EQ(p.CommandPath(), dir / "nothing-here.sh");
    p.SetSettings(Answer("/abs/prog", "YES", "YES"));
    EXPECT_EQ(p.CommandPath(), "/abs/prog");
}

namespace {
// Stands still until the test moves it; its sleeps are short real ones.
class HeldClock : public Clock {
public:
    std::uint32_t Tick() override { return now.load(); }
    // Ignores the length asked for and sleeps 1 ms, so a waiting loop keeps polling while the time
    // it sees stands still.
    void SleepMs(unsigned) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    // Atomic because the test thread moves it while the processor reads it on another.
    std::atomic<std::uint32_t> now{5000};
};
} // namespace

TEST_F(TaskHookRun, AProgramThatNeverEndsIsKilledAtTheLimitAndTheNextTransitRuns)
{
    const std::string marks = dir / "marks";
    // The first plate hangs (with a child in its group); the next ends at once.
    WriteFile(dir / "hook.sh",
              "#!/bin/sh\necho \"$1\" >> '" + marks + "'\nif [ \"$1\" = HANG ]; then sleep 1000 & wait; fi\n", 0755);
    HeldClock clock;
    MyProcessor p(Folder(), clock);
    // Both checks are off, so this test needs no plate list.
    p.SetSettings(Answer("hook.sh", "NO", "NO"));
    std::atomic<bool> done{false};
    // ProcessTransit does not return while the program runs, so it gets a thread of its own and
    // the test can move the clock meanwhile.
    std::thread lane([&] {
        p.ProcessTransit(Transit("HANG"));
        done = true;
    });
    // Waits until the script has written its mark, so the clock moves only once the program is
    // really running.
    ASSERT_TRUE(camtest::WaitFor([&] { return Slurp(marks) == "HANG\n"; }));
    // One tick short of the limit: the program must survive the 50 ms of real time that follow,
    // and the single tick added afterwards must end it.
    clock.now += MyProcessor::kRunLimitMs - 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    clock.now += 1;
    // Would block for as long as the script sleeps if reaching the limit did not end the run.
    lane.join();
    p.ProcessTransit(Transit("NEXT"));
    // The second mark shows that the killed run leaves the processor able to start the next one.
    EXPECT_EQ(Slurp(marks), "HANG\nNEXT\n");
}
