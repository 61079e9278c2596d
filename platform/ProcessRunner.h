#pragma once
// Runs an external program with an argument vector (never through a shell) and waits for
// it: standard input from /dev/null, no descriptor of ours inherited, in a process group
// of its own. With a time limit the whole group is killed and reaped when it passes.
#include <atomic>
#include <string>
#include <vector>

class Clock;

struct ProcessOutcome {
    bool started = false;     // false: the program could not be started (error says why)
    bool timedOut = false;    // the limit passed; the group was killed
    int exitCode = -1;        // exit status, or -1 when it did not exit normally
    std::string error;
};

// argv[0] is the program's path (not looked up in PATH). timeLimitMs <= 0: no limit.
// The wait paces itself on clock (the real one when null). With output given, the program's
// standard output is collected there (at most kMaxProcessOutput bytes kept, the rest read and
// dropped); otherwise it shares ours. When cancel turns true the group is killed as at the
// limit (timedOut).
ProcessOutcome RunProcess(const std::vector<std::string>& argv, int timeLimitMs = 0, Clock* clock = nullptr,
                          std::string* output = nullptr, const std::atomic<bool>* cancel = nullptr);

constexpr size_t kMaxProcessOutput = 65536;
