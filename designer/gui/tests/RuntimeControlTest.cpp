// The runtime's service and programs as the designer's start and close handle them: the lines
// each state of the service gives, with a systemctl stand-in and real processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "RuntimeControl.h"
#include "SystemctlStandIn.h"
#include "platform/ProcessRunner.h"

// posix_spawn below passes this to its children as their environment. POSIX leaves the declaration
// to the program.
extern char** environ;

namespace {

RuntimeControlSettings Settings(const SystemctlStandIn& stand)
{
    RuntimeControlSettings s;
    s.systemctl = stand.path;
    s.serviceUnit = "dorvane-runtime.service";
    s.systemdFolder = stand.Folder();   // as on a machine booted with systemd
    s.administrator = true;
    return s;
}

}  // namespace

// Runs find, stop and start once per state and compares their joined output, so an extra line or
// another order fails too. The running row expects "Service stopped." and then "Service already
// running.": the calls are judged against the state set for the row, not against what the stop
// before them did.
TEST(RuntimeControl, TheLinesOfEachStateOfTheService)
{
    SystemctlStandIn stand;
    ASSERT_TRUE(stand.Ready());
    const RuntimeControlSettings s = Settings(stand);
    struct Case {
        const char* state;
        int found;
        const char* findLine;
        const char* stopLine;
        const char* startLine;
    } cases[] = {
        {"missing", 0, "il servizio dorvane-runtime.service non esiste", "Service not running.",
         "Service failed to start."},
        {"stopped", 1, "Trovato il servizio dorvane-runtime.service", "Service not running.", "Service started."},
        {"running", 1, "Trovato il servizio dorvane-runtime.service", "Service stopped.", "Service already running."},
        {"running-stuck", 1, "Trovato il servizio dorvane-runtime.service", "Service failed to stop.",
         "Service already running."},
        {"stopped-stuck", 1, "Trovato il servizio dorvane-runtime.service", "Service not running.",
         "Service failed to start."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        stand.State(c.state);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.found, FindRuntimeService(s));
        StopRuntimeService(s);
        StartRuntimeService(s);
        EXPECT_EQ(std::string(c.findLine) + "\n" + c.stopLine + "\n" + c.startLine + "\n",
                  testing::internal::GetCapturedStdout());
    }
}

// Without systemd or without root rights the service counts as missing: one line in the
// designer's words, systemctl never asked, nothing stopped and no restart offered.
TEST(RuntimeControl, NoSystemdOrNoRootRightsFindNoService)
{
    SystemctlStandIn stand;
    ASSERT_TRUE(stand.Ready());
    struct Case {
        const char* what;
        bool systemd, administrator;
        const char* line;
    } cases[] = {
        {"no systemd", false, true,
         "This machine was not started with systemd: the service dorvane-runtime.service is neither looked for "
         "nor stopped."},
        {"no root rights", true, false,
         "The service dorvane-runtime.service cannot be stopped or started without root rights: it is left as "
         "it is."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeControlSettings s = Settings(stand);
        // This subfolder is never created, which stands for a machine that was not booted with
        // systemd.
        if (!c.systemd) s.systemdFolder = stand.Folder() + "/absent";
        s.administrator = c.administrator;
        // In this state a query would find the service, so the 0 below can come only from the
        // missing systemd or the missing rights.
        stand.State("running");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, FindRuntimeService(s));
        EXPECT_EQ(std::string(c.line) + "\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_EQ("", stand.Calls());
    }
}

TEST(RuntimeControl, TheRuntimeAndWatchdogEndTogetherTheWizardApart)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/dorv-runtime-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    RuntimeControlSettings s;
    // Names of this run only, so that no other run on the machine is touched.
    const std::string tag = "-" + std::to_string(getpid());
    // With process id 4321 this gives dorvane-runtime-4321.
    s.runtimeProgram = "dorvane-runtime" + tag;
    s.watchdogProgram = "dorvwatchdog" + tag;
    s.wizardProgram = "dorvwizard" + tag;
    // Copies /bin/sleep under the wanted name and runs it for 600 seconds, so a real process
    // carries that program name. Gives the process id, or -1 when the spawn fails.
    auto start = [&](const std::string& name) {
        const std::string path = std::string(folder) + "/" + name;
        {
            // The inner block closes both streams before the spawn: Linux refuses to execute a
            // file that is still open for writing.
            std::ifstream in("/bin/sleep", std::ios::binary);
            std::ofstream out(path, std::ios::binary);
            out << in.rdbuf();
        }
        // A file made by ofstream has no execute permission.
        chmod(path.c_str(), 0755);
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("600"), nullptr};
        pid_t pid = -1;
        return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
    };
    // The settings hold these names in lower case while the runtime and the wizard start with
    // capitals, so the search by name has to ignore case.
    const pid_t runtime = start("DORVANE-RUNTIME" + tag), watchdog = start("dorvwatchdog" + tag);
    const pid_t wizard = start("DorvWizard" + tag);
    for (pid_t p : {runtime, watchdog, wizard}) ASSERT_GT(p, 0);
    int status = 0;
    EXPECT_EQ(0, EndRuntimeProcesses(s));
    for (pid_t p : {runtime, watchdog}) {
        // Waits until the child has ended and reaps it. The signal check then tells a kill from a
        // sleep that ended by itself.
        ASSERT_EQ(p, waitpid(p, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // With WNOHANG, 0 means that the child exists and has not ended.
    EXPECT_EQ(0, waitpid(wizard, &status, WNOHANG)) << "the wizard lives until its own step";
    EXPECT_EQ(0, EndWizardProcess(s));
    ASSERT_EQ(wizard, waitpid(wizard, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    RunProcess({"/bin/rm", "-rf", folder}, 20000);
}
