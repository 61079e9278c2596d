#pragma once
// A systemctl stand-in for tests: a script in a temporary folder that answers for one unit
// from a state set by the test and records every call. States: "missing" (no such unit),
// "stopped", "running", "stopped-stuck" and "running-stuck" (start and stop fail).
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/ProcessRunner.h"

class SystemctlStandIn {
public:
    SystemctlStandIn()
    {
        char pattern[] = "/tmp/dorv-systemctl-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        path = dir_ + "/systemctl";
        std::ofstream s(path);
        s << "#!/bin/sh\n"
             "d='" << dir_ << "'\n"
             "echo \"$*\" >> \"$d/calls\"\n"
             "state=$(cat \"$d/state\")\n"
             "case \"$1\" in\n"
             "show) case \"$state\" in missing) echo not-found;; *) echo loaded;; esac;;\n"
             "is-active) case \"$state\" in running*) echo active; exit 0;; *) echo inactive; exit 3;; esac;;\n"
             "start|stop) case \"$state\" in *stuck) echo refused >&2; exit 1;; missing) exit 5;; esac;;\n"
             "esac\n"
             "exit 0\n";
        s.close();
        chmod(path.c_str(), 0755);
        State("missing");
    }
    ~SystemctlStandIn()
    {
        if (!dir_.empty()) RunProcess({"/bin/rm", "-rf", dir_}, 20000);
    }
    bool Ready() const { return !path.empty(); }
    // Sets the unit's state and forgets the calls so far.
    void State(const std::string& state)
    {
        std::ofstream(dir_ + "/state") << state << "\n";
        std::ofstream(dir_ + "/calls", std::ios::trunc).close();
    }
    std::string Calls() const
    {
        std::ifstream in(dir_ + "/calls");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string Folder() const { return dir_; }

    std::string path;   // the program to run as systemctl

private:
    std::string dir_;
};
