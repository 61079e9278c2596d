#pragma once
// Moves the test process into a network namespace of its own (root only, as in CI), with the
// loopback interface up and carrying multicast, so that discovery traffic on the real ports
// reaches nobody else. Threads and programs started afterwards share it.
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace onviftest {

inline bool RunTool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Empty on success, else why the namespace could not be made.
inline std::string EnterPrivateNetwork()
{
    static std::string result = [] {
        if (geteuid() != 0) return std::string("needs root for a private network namespace");
        if (unshare(CLONE_NEWNET) != 0) return std::string("unshare(CLONE_NEWNET) failed");
        if (!RunTool({"ip", "link", "set", "lo", "up", "multicast", "on"}) ||
            !RunTool({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"}))
            return std::string("ip could not set up the loopback interface");
        return std::string();
    }();
    return result;
}

}  // namespace onviftest
