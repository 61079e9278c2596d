// A request's steps carried out on the calling thread: console lines on their streams, the
// recorder calls through the platform's stand-in, and the event command run with its argv
// only when it is a file of the plug-in's folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "IndigoThread.h"
#include "OpenSslCli.h"
#include "platform/NvrBridge.h"

using namespace alarmlink;
namespace fs = std::filesystem;

namespace {

// A missing file reads as empty, the same as one that was never written to.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Output {
    std::string out, err;
};

// Plans a request and carries it out on this thread, capturing both streams only while the steps
// run. When it returns, the commands have ended and the text is complete.
Output RunSteps(const std::string& request, const std::vector<AlarmLinkEvent>& list, const RequestContext& c)
{
    // The addresses are taken from the context so that plan and run agree. The limits and event
    // numbers keep their defaults, which the speed case relies on.
    AlarmLinkSettings s;
    s.nvrAddress = c.nvrAddress;
    s.runtimeAddress = c.runtimeAddress;
    s.cameraAddress = "10.1.1.5";
    const std::vector<RequestStep> steps = PlanRequest(request, s, list);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunRequestSteps(steps, c);
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// Gives each case its own folder and an empty journal. The command folder exists but is empty, and
// a case that wants a command puts it there itself.
class RequestSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "AlarmLink");
        context.nvrAddress = "10.9.9.9";
        context.runtimeAddress = "10.0.0.2";
        context.commandFolder = dir / "AlarmLink";
        ClearNvrJournal();
    }
    void TearDown() override { ClearNvrJournal(); }

    // A command that writes each argument in brackets, one line per run.
    std::string DumpingCommand(const std::string& path, const std::string& out)
    {
        // The first bracket shows the path the script was started by. Output is appended, so two
        // runs leave two lines in the order they ran.
        vaulttest::WriteAll(path, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done >> '" + out +
                                      "'\necho >> '" + out + "'\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    vaulttest::TempDir dir;
    RequestContext context;
};

} // namespace

TEST_F(RequestSteps, ARowWhoseCommandIsMissingIsReportedAndRunsNothing)
{
    context.command = "nope.sh";
    const Output o = RunSteps(" gate open\n", {{"Gate Open ", 5, "north gate", "10.0.0.7"}}, context);
    // The keyword is shown trimmed and in upper case, the bookmark in quotes, the number bare and
    // followed by a space.
    const std::string shown = "\"" + (dir / "AlarmLink/nope.sh") + "\" \"GATE OPEN\" \"north gate\" 5 ";
    // The 10 equals the number of characters before the line break: a space, "gate", a space and
    // "open".
    EXPECT_EQ(o.out, "RECVSTR:  gate open\n P1:10\nEXTERNAL COMMAND: " + shown + "\nCOMMAND DOES NOT EXIST\n");
    // The header is put in upper case but not trimmed, so the request's leading space follows the
    // label's own and two spaces are seen.
    EXPECT_NE(o.err.find("AlarmLink EVENT HEADER:  GATE OPEN\n"), std::string::npos) << o.err;
    const size_t send = o.err.find("AlarmLink SEND 5 ALARM CAMIP:10.0.0.7\nNUMPOINT:3\n"
                                   "SEND EVENT 5 NVR:10.9.9.9 LOCALIP:10.0.0.2\n");
    ASSERT_NE(send, std::string::npos) << o.err;
    const size_t res = o.err.find("RES: 0\n", send);
    // Each search starts where the one before it matched, so the order event, result, bookmark,
    // result is checked too. Had the result not been found, this search would start at npos and
    // fail as well.
    const size_t mark = o.err.find("SEND BOOKMARK north gate NVR:10.9.9.9 CAMIP:10.0.0.7\n", res);
    ASSERT_NE(mark, std::string::npos) << o.err;
    EXPECT_NE(o.err.find("RES: 0\n", mark), std::string::npos) << o.err;
    const std::vector<NvrCall> calls = NvrJournal();
    // The event and the bookmark are sent although the command does not exist.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name + "(" + calls[0].args + ")", "IvBind2SendEvent(\"10.9.9.9\", 5, \"10.0.0.2\", NULL)");
    EXPECT_EQ(calls[1].name + "(" + calls[1].args + ")",
              "IvBind2AddBookmark2(\"10.9.9.9\", \"10.0.0.7\", \"north gate\", NULL, 1)");
}

TEST_F(RequestSteps, TheCommandGetsTheRowsCellsAsWholeArgumentsAndIsWaitedFor)
{
    const std::string out = dir / "args.txt";
    // The space in the file name checks that the path, too, is passed as one piece.
    context.command = "run me.sh";
    const std::string path = DumpingCommand(dir / "AlarmLink/run me.sh", out);
    // Quotes, two forms of command substitution, a semicolon and a line break: a shell would act
    // on each, while a plain argument carries them unchanged.
    const std::string hostile = "a \"b\" $(touch " + (dir / "x") + "); `touch " + (dir / "y") + "`\nz";
    const Output o = RunSteps("GATE\n", {{"gate", 7, hostile, "c"}, {"other", 8, "no", "c"}, {"GATE", 9, "two", "c"}},
                         context);
    // Run on the calling thread: both rows' commands have ended by now.
    EXPECT_EQ(Slurp(out), "[" + path + "][GATE][" + hostile + "][7]\n[" + path + "][GATE][two][9]\n");
    // The printed line shows a path that was found without quotes, unlike the line for a missing
    // command. It is for display; the arguments themselves are those checked in the file above.
    EXPECT_NE(o.out.find("EXTERNAL COMMAND: " + path + " \"GATE\" \"two\" 9 \n"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("COMMAND DOES NOT EXIST"), std::string::npos);
    // Either file would mean that a shell had run part of the cell.
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "y"));
}

TEST_F(RequestSteps, ACommandNameOutsideTheFolderCountsAsMissing)
{
    const std::string out = dir / "args.txt";
    DumpingCommand(dir / "outside.sh", out);
    // Both names lead to programs that exist, so "does not exist" can only come from the rule that
    // a command is a plain name in the folder.
    for (const char* name : {"../outside.sh", "/bin/sh"}) {
        context.command = name;
        const Output o = RunSteps("GATE\n", {{"GATE", 1, "b", "c"}}, context);
        EXPECT_NE(o.out.find("COMMAND DOES NOT EXIST\n"), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(RequestSteps, SpeedEventsPrintTheirResultBeforeTheBookmark)
{
    // No list is needed for a vehicle. 120 is above the default maximum speed, so the event goes
    // out before the bookmark.
    const Output o = RunSteps("VEHICLE\nspeed=120\n", {}, context);
    EXPECT_NE(o.err.find("AlarmLink VEHICLE EVENT RELEAVED\nSEND EVENT SPEEDMAX\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("RESULT: 0\n"), std::string::npos) << o.err;
    const std::vector<NvrCall> calls = NvrJournal();
    ASSERT_EQ(calls.size(), 2u);
    // The event number 1 is the default, as RunSteps sets none.
    EXPECT_EQ(calls[0].args, "\"10.9.9.9\", 1, \"10.0.0.2\", NULL");
    EXPECT_EQ(calls[1].name, "IvBind2AddBookmark");
    EXPECT_EQ(calls[1].args, "\"10.9.9.9\", \"10.1.1.5\", \"VEHICLE;speed=120;\", NULL");
    EXPECT_TRUE(o.out.find("EXTERNAL COMMAND") == std::string::npos);
}

namespace {

// A command that writes its process id to <marker folder>/<keyword> and then sleeps.
std::string SleepingCommand(const std::string& path, const std::string& markers)
{
    // The id is written under a temporary name and then moved, so a marker that exists is
    // complete. With exec the sleep takes over the shell's process, so the id written is that of
    // the process to be killed.
    vaulttest::WriteAll(path, "#!/bin/sh\necho $$ > '" + markers + "'/\"$1\".tmp\nmv '" + markers + "'/\"$1\".tmp '" +
                                  markers + "'/\"$1\"\nexec sleep 60\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Gives 0 when the marker is missing or holds no number. Callers must rule that out before kill,
// where 0 would mean the test's own process group.
pid_t MarkerPid(const fs::path& marker)
{
    std::ifstream in(marker);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Polls for about 30 seconds, 3000 times 10 ms, and then tries once more.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace

// A command that outlives its time limit is killed with its process group, and the request
// goes on.
TEST_F(RequestSteps, ACommandIsKilledAtItsTimeLimit)
{
    const fs::path markers = dir / "markers";
    fs::create_directories(markers);
    // Only the file name is passed on, because a command with a path in it counts as missing.
    context.command = fs::path(SleepingCommand(dir / "AlarmLink/sleeper.sh", markers)).filename();
    // Far below the script's 60 seconds of sleep, so the command cannot end by itself before the
    // limit.
    context.commandLimitMs = 300;
    const Output o = RunSteps("SLOW\n", {{"SLOW", 5, "slow", "10.0.0.7"}}, context);
    EXPECT_NE(o.err.find("killed at its time limit"), std::string::npos) << o.err;
    const pid_t pid = MarkerPid(markers / "SLOW");
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that had not
    // been waited for would still be found, so -1 also shows that it was reaped.
    EXPECT_EQ(kill(pid, 0), -1) << "still running";
}

// At most kMaxRunning requests run at once: one more still sends its event but runs no
// command, and says so; Stop kills the commands still running and waits for their threads.
TEST_F(RequestSteps, RequestsPastTheCapRunNoCommandAndStopEndsTheRest)
{
    const fs::path markers = dir / "markers";
    fs::create_directories(markers);
    context.command = fs::path(SleepingCommand(dir / "AlarmLink/sleeper.sh", markers)).filename();
    // As long as the sleep itself, so in this case it is Stop and not the time limit that ends the
    // commands.
    context.commandLimitMs = 60000;
    AlarmLinkSettings s;
    std::vector<AlarmLinkEvent> list;
    // The comparison includes the cap, so there is one row more than may run at once. Row i has
    // the keyword K and i, and the event number 100 + i.
    for (size_t i = 0; i <= IndigoThreads::kMaxRunning; ++i)
        list.push_back({"K" + std::to_string(i), static_cast<int>(100 + i), "b", "10.0.0.7"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<pid_t> pids;
    {
        IndigoThreads requests;
        for (size_t i = 0; i < IndigoThreads::kMaxRunning; ++i)
            requests.Start(PlanRequest("K" + std::to_string(i) + "\n", s, list), context);
        // Every place has to be taken by a running command first; otherwise the extra request
        // might still find one free. The markers show that the scripts have really started.
        ASSERT_TRUE(WaitFor([&] {
            for (size_t i = 0; i < IndigoThreads::kMaxRunning; ++i)
                if (!fs::exists(markers / ("K" + std::to_string(i)))) return false;
            return true;
        }));
        const std::string last = "K" + std::to_string(IndigoThreads::kMaxRunning);
        requests.Start(PlanRequest(last + "\n", s, list), context);   // on this thread: returns at once
        EXPECT_EQ(requests.Refused(), 1u);
        EXPECT_FALSE(fs::exists(markers / last));
        bool lastEventSent = false;
        // The refused request is recognised by its own event number, 100 plus the cap, as the
        // other requests have put their calls in the same journal.
        for (const NvrCall& call : NvrJournal())
            lastEventSent = lastEventSent || (call.name == "IvBind2SendEvent" && call.args.find(std::to_string(100 + IndigoThreads::kMaxRunning)) !=
                                                 std::string::npos);
        EXPECT_TRUE(lastEventSent);
        // Read while the commands are running, for the check after Stop that each of these
        // processes is gone.
        for (size_t i = 0; i < IndigoThreads::kMaxRunning; ++i)
            pids.push_back(MarkerPid(markers / ("K" + std::to_string(i))));
        requests.Stop();
    }
    // Taken after Stop has ended the request threads, so their last messages are in the text.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("COMMAND NOT RUN"), std::string::npos) << out;
    EXPECT_NE(err.find("killed at the stop"), std::string::npos) << err;
    for (pid_t pid : pids) {
        ASSERT_GT(pid, 0);
        // Stop returns only when its threads are done, so the processes must be gone at once and
        // no polling is needed.
        EXPECT_EQ(kill(pid, 0), -1) << pid << " still running";
    }
}
