// Ending programs by name and asking systemctl about a unit, with real processes: copies of
// sleep under the names to end, and a systemctl stand-in that records what it was asked.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ProcessEnder.h"
#include "platform/ProcessRunner.h"
#include "platform/ServiceControl.h"
#include "SystemctlStandIn.h"

// posix_spawn takes the environment explicitly; handing over this one gives the children the
// test's own.
extern char** environ;

namespace {

// Holds the copied programs and removes them when the test ends. If mkdtemp fails, path stays
// empty: the test has to check that first, and the destructor then removes nothing.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/dorv-proc-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~TempDir()
    {
        if (!path.empty()) RunProcess({"/bin/rm", "-rf", path}, 20000);
    }
    std::string path;
};

bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    // Closing before the check flushes the buffer, so a write that fails only at that point still
    // shows in the state of out. Linux also refuses to start a file that is open for writing.
    out.close();
    return in && out && chmod(to.c_str(), 0755) == 0;
}

// Starts the program without waiting and returns its pid, or -1. The child stays the caller's to
// collect, which EndSignal does.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The way a process ended: the signal that killed it, 0 when it exited, -1 still running.
int EndSignal(pid_t pid, bool wait)
{
    int status = 0;
    // WNOHANG makes waitpid return 0 for a child that is still running. A blocking call on one of
    // these sleepers would last up to 600 seconds, so wait is for children already killed.
    const pid_t r = waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (r == 0) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string Unique(const std::string& name) { return name + "-" + std::to_string(getpid()); }

}  // namespace

TEST(EndProcessesNamed, EndsEveryCopyOfTheNamedProgramsInAnyCaseAndNoOther)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // Names of this run only: another run of this test on the machine is left alone.
    const std::string watchdog = dir.path + "/" + Unique("dorvwatchdog");
    const std::string runtime = dir.path + "/" + Unique("DORVANE-RUNTIME");
    // Differs from watchdog in its last letter only. Linux cuts a process's short name to 15
    // characters, so with a pid of several digits both have the same one, and comparing short
    // names would end this program too.
    const std::string similar = dir.path + "/" + Unique("dorvwatchdog") + "x";
    const std::string wizard = dir.path + "/" + Unique("dorvwizard");
    for (const std::string& copy : {watchdog, runtime, similar, wizard}) ASSERT_TRUE(CopyFile("/bin/sleep", copy));
    const pid_t w1 = Spawn(watchdog, {"600"}), w2 = Spawn(watchdog, {"600"});
    const pid_t rt = Spawn(runtime, {"600"});
    const pid_t other = Spawn(similar, {"600"}), wiz = Spawn(wizard, {"600"});
    for (pid_t p : {w1, w2, rt, other, wiz}) ASSERT_GT(p, 0);

    // Two watchdogs and one runtime make 3. The names are asked for in another case than the files
    // have.
    EXPECT_EQ(3, EndProcessesNamed({Unique("dorvane-runtime"), Unique("DorvWatchdog")}));
    EXPECT_EQ(SIGKILL, EndSignal(w1, true));
    EXPECT_EQ(SIGKILL, EndSignal(w2, true));
    EXPECT_EQ(SIGKILL, EndSignal(rt, true));
    EXPECT_EQ(-1, EndSignal(other, false)) << "a longer name is another program";
    EXPECT_EQ(-1, EndSignal(wiz, false));

    EXPECT_EQ(1, EndProcessesNamed({Unique("DORVWIZARD")}));
    EXPECT_EQ(SIGKILL, EndSignal(wiz, true));
    EXPECT_EQ(-1, EndSignal(other, false));
    // Nothing else ends this one; without the kill it would sleep on after the test.
    kill(other, SIGKILL);
    EndSignal(other, true);
    // The wizard is already gone, and the empty name must match no process at all.
    EXPECT_EQ(0, EndProcessesNamed({Unique("dorvwizard"), ""}));
}

class ServiceControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stand.Ready()); }
    SystemctlStandIn stand;
};

TEST_F(ServiceControlTest, StatesAndRequestsOfTheUnit)
{
    const ServiceControl service(stand.path);
    stand.State("missing");
    EXPECT_FALSE(service.Exists("dorvane-runtime.service"));
    EXPECT_EQ("show --property=LoadState --value dorvane-runtime.service\n", stand.Calls());
    stand.State("stopped");
    EXPECT_TRUE(service.Exists("dorvane-runtime.service"));
    EXPECT_FALSE(service.Running("dorvane-runtime.service"));
    stand.State("running");
    EXPECT_TRUE(service.Running("dorvane-runtime.service"));
    EXPECT_TRUE(service.RequestStop("dorvane-runtime.service"));
    EXPECT_TRUE(service.RequestStart("dorvane-runtime.service"));
    // Only the calls since State("running") are expected; those made in the stopped state are not
    // in the text. With --no-block systemctl queues the job and returns without waiting for the
    // unit.
    EXPECT_EQ("is-active dorvane-runtime.service\nstop --no-block dorvane-runtime.service\n"
              "start --no-block dorvane-runtime.service\n",
              stand.Calls());
    // In this state the requests fail, and the failure has to reach the caller as false.
    stand.State("running-stuck");
    EXPECT_FALSE(service.RequestStop("dorvane-runtime.service"));
    EXPECT_FALSE(service.RequestStart("dorvane-runtime.service"));
}

TEST_F(ServiceControlTest, NoSystemctlOrNoUnitNameMeansNotInstalled)
{
    stand.State("running");
    const ServiceControl missing(stand.Folder() + "/no-such-systemctl");
    EXPECT_FALSE(missing.Exists("dorvane-runtime.service"));
    EXPECT_FALSE(missing.Running("dorvane-runtime.service"));
    EXPECT_FALSE(missing.RequestStart("dorvane-runtime.service"));
    const ServiceControl service(stand.path);
    EXPECT_FALSE(service.Exists(""));
    EXPECT_EQ("", stand.Calls()) << "an empty unit name is never passed on";
}
