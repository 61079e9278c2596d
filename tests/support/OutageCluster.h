#pragma once
// A private PostgreSQL cluster that a test may stop and start while its peers write: the
// site tables in its own data folder, listening on 127.0.0.2 (or .3) at the shared test
// port, so that connection strings ("Server=127.0.0.2") and PGPORT stay as they are.
// synchronous_commit is on: a commit the server acknowledged survives an immediate stop.
// Tests using it hold the CTest resource lock "dorv_outage_cluster"; the shared test
// cluster on 127.0.0.1 is never touched.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "DorvTestPaths.h"

extern char** environ;

class OutageCluster {
public:
    explicit OutageCluster(const std::string& address = "127.0.0.2") : address_(address)
    {
        char tmpl[] = "/tmp/dorv-outage-XXXXXX";
        const char* d = mkdtemp(tmpl);
        dir_ = d ? d : "";
        const char* port = std::getenv("PGPORT");
        started_ = !dir_.empty() && port && Run({"init", dir_, address_, port, "--durable"});
    }
    ~OutageCluster()
    {
        if (dir_.empty()) return;
        Signal(SIGCONT);   // a case that ended while the server was frozen
        Run({"remove", dir_});
    }
    OutageCluster(const OutageCluster&) = delete;
    OutageCluster& operator=(const OutageCluster&) = delete;

    bool started() const { return started_; }
    const std::string& address() const { return address_; }
    // As if the server crashed: every session is cut, nothing is shut down cleanly.
    bool StopImmediately() { return Run({"stop", dir_, "immediate"}); }
    bool Start() { return Run({"start", dir_}); }
    // As if the server hung (or its route dropped): every server process stopped, so that
    // connections are still taken by the kernel but nothing answers. Thaw lets it go on.
    bool Freeze() { return Signal(SIGSTOP); }
    bool Thaw() { return Signal(SIGCONT); }

private:
    // The postmaster and its children.
    bool Signal(int sig) const
    {
        std::ifstream pidFile(dir_ + "/data/postmaster.pid");
        pid_t postmaster = 0;
        if (!(pidFile >> postmaster) || postmaster <= 0) return false;
        std::vector<pid_t> pids = {postmaster};
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 1));
            char state = 0;
            pid_t parent = 0;
            if (rest >> state >> parent && parent == postmaster) pids.push_back(std::stoi(e.path().filename()));
        }
        // The parent first when stopping (no new children), last when letting them go on.
        if (sig == SIGCONT) std::reverse(pids.begin(), pids.end());
        // A child may end meanwhile (a session closing); the postmaster must take the signal.
        bool ok = true;
        for (pid_t p : pids)
            if (kill(p, sig) != 0 && (p == postmaster || errno != ESRCH)) ok = false;
        return ok;
    }

    static bool Run(std::vector<std::string> args)
    {
        std::vector<std::string> argv = {"/bin/bash", DORV_SOURCE_DIR + "/scripts/pg-cluster.sh"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return false;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string address_;
    std::string dir_;
    bool started_ = false;
};
