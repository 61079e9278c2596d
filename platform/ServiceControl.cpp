/*
 * Queries and steers a systemd unit by running systemctl once per call. The public methods supply
 * the arguments, Ask runs them under the common time limit and folds the outcome into an Answer,
 * and the method then judges the exit code, the first output line or both. An empty unit name is
 * refused before a process is started.
 */
#include "platform/ServiceControl.h"

#include "platform/ProcessRunner.h"

#include <vector>

namespace {

// systemctl answers at once; a hung bus must not hold the window for long.
const int kTimeLimitMs = 10000;

struct Answer {
    bool finished = false;
    int exitCode = -1;
    std::string output;
};

Answer Ask(const std::string& systemctl, std::vector<std::string> args)
{
    args.insert(args.begin(), systemctl);
    Answer a;
    const ProcessOutcome r = RunProcess(args, kTimeLimitMs, nullptr, &a.output);
    a.finished = r.started && !r.timedOut;
    a.exitCode = r.exitCode;
    return a;
}

std::string FirstLine(const std::string& text)
{
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

ServiceControl::ServiceControl(std::string systemctl) : systemctl_(std::move(systemctl)) {}

bool ServiceControl::Exists(const std::string& unit) const
{
    if (unit.empty()) return false;
    const Answer r = Ask(systemctl_, {"show", "--property=LoadState", "--value", unit});
    // For an unknown unit "show" still exits with 0 and prints "not-found", so the state text has
    // to decide.
    if (!r.finished || r.exitCode != 0) return false;
    const std::string state = FirstLine(r.output);
    return state == "loaded" || state == "masked";
}

bool ServiceControl::Running(const std::string& unit) const
{
    if (unit.empty()) return false;
    const Answer r = Ask(systemctl_, {"is-active", unit});
    // The exit code is left out because is-active exits non-zero for "deactivating", which counts
    // as running here.
    if (!r.finished) return false;
    const std::string state = FirstLine(r.output);
    return state == "active" || state == "reloading" || state == "deactivating";
}

bool ServiceControl::RequestStop(const std::string& unit) const
{
    if (unit.empty()) return false;
    // With --no-block true means only that the job was queued; Running tells when the unit has
    // stopped.
    const Answer r = Ask(systemctl_, {"stop", "--no-block", unit});
    return r.finished && r.exitCode == 0;
}

bool ServiceControl::RequestStart(const std::string& unit) const
{
    if (unit.empty()) return false;
    const Answer r = Ask(systemctl_, {"start", "--no-block", unit});
    return r.finished && r.exitCode == 0;
}
