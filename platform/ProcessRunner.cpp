#include "ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Tick.h"

extern char** environ;

namespace {

void Reap(pid_t pid, int* status)
{
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

ProcessOutcome RunProcess(const std::vector<std::string>& argv, int timeLimitMs, Clock* clock)
{
    ProcessOutcome out;
    if (argv.empty() || argv[0].empty()) {
        out.error = "no program";
        return out;
    }
    Clock& c = clock ? *clock : Clock::System();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);   // ignored by the program, not by what it starts
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        out.error = std::strerror(rc);
        return out;
    }
    out.started = true;

    int status = 0;
    const std::uint32_t start = c.Tick();
    for (;;) {
        const pid_t r = waitpid(pid, &status, timeLimitMs > 0 ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            out.error = std::strerror(errno);
            return out;
        }
        if (TickElapsed(start, c.Tick()) >= static_cast<std::uint32_t>(timeLimitMs)) {
            kill(-pid, SIGKILL);
            Reap(pid, &status);
            out.timedOut = true;
            return out;
        }
        c.SleepMs(5);
    }
    if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
    return out;
}
