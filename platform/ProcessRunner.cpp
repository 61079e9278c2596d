#include "ProcessRunner.h"

#include <algorithm>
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

// Whatever the pipe holds now, without waiting; false once the writers closed it.
bool Drain(int fd, std::string* output)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const size_t room = kMaxProcessOutput - std::min(kMaxProcessOutput, output->size());
            output->append(buffer, std::min(room, static_cast<size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0;
    }
}

} // namespace

ProcessOutcome RunProcess(const std::vector<std::string>& argv, int timeLimitMs, Clock* clock, std::string* output,
                          const std::atomic<bool>* cancel)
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

    int pipeFds[2] = {-1, -1};
    if (output) {
        output->clear();
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            out.error = std::strerror(errno);
            return out;
        }
        fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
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
    // The limit runs from before the start: the program may well run, and be seen running,
    // before this thread is back from the spawn.
    const std::uint32_t start = c.Tick();
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (output) close(pipeFds[1]);
    // The read end is closed on every way out.
    struct PipeEnd {
        int fd;
        ~PipeEnd() { if (fd >= 0) close(fd); }
    } readEnd{pipeFds[0]};
    if (rc != 0) {
        out.error = std::strerror(rc);
        return out;
    }
    out.started = true;

    // A program that writes more than a pipe holds waits for its reader: collect as it runs.
    const bool poll = timeLimitMs > 0 || output || cancel;
    int status = 0;
    for (;;) {
        if (output) Drain(readEnd.fd, output);
        const pid_t r = waitpid(pid, &status, poll ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            out.error = std::strerror(errno);
            return out;
        }
        if ((timeLimitMs > 0 && TickElapsed(start, c.Tick()) >= static_cast<std::uint32_t>(timeLimitMs)) ||
            (cancel && cancel->load())) {
            kill(-pid, SIGKILL);
            Reap(pid, &status);
            out.timedOut = true;
            return out;
        }
        c.SleepMs(5);
    }
    if (output) Drain(readEnd.fd, output);
    if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
    return out;
}
