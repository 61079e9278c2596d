/*
 * Carries out planned steps: console output, NVR calls and external commands. IndigoThreads gives
 * each request a pool thread while one is free; otherwise the calling thread runs the same steps
 * with commands left out. Each thread works on copies of its steps and context, and the one thing
 * shared is the cancel flag, through which Stop ends running commands.
 */
#include "IndigoThread.h"

#include "EventList.h"

#include <cstdio>
#include <thread>

#include "platform/NvrBridge.h"
#include "platform/Paths.h"
#include "platform/ProcessRunner.h"

namespace alarmlink {

// The values are separate arguments, so spaces or quotes in a keyword or bookmark need no
// escaping.
std::vector<std::string> CommandArguments(const std::string& path, const AlarmLinkEvent& row)
{
    return {path, TrimmedUpper(row.keyword), row.bookmark, std::to_string(row.alarmId)};
}

namespace {

void RunCommand(const AlarmLinkEvent& row, const RequestContext& c)
{
    // A name that is not plain leaves the path empty and is then reported as not existing, without
    // touching the file system.
    const std::string path = IsPlainName(c.command) ? JoinPath(c.commandFolder, c.command) : std::string();
    const std::vector<std::string> argv = CommandArguments(path.empty() ? c.command : path, row);
    const bool exists = !path.empty() && FileExists(path);
    // This line is for the console alone; the process gets argv. The path is quoted here when the
    // command does not exist.
    const std::string shown = (exists ? argv[0] : "\"" + argv[0] + "\"") + " \"" + argv[1] + "\" \"" + argv[2] +
                              "\" " + argv[3] + " ";
    printf("EXTERNAL COMMAND: %s\n", shown.c_str());
    if (!exists) {
        printf("COMMAND DOES NOT EXIST\n");
        fflush(stdout);
        return;
    }
    // Tested after the existence check, so a missing command is reported as missing even when the
    // pool is full.
    if (c.skipCommands) {
        printf("COMMAND NOT RUN: %zu requests are running\n", IndigoThreads::kMaxRunning);
        fflush(stdout);
        return;
    }
    // Brings the line out before the wait for the command, which may last until its time limit.
    fflush(stdout);
    const ProcessOutcome r = RunProcess(argv, c.commandLimitMs, nullptr, nullptr, c.cancel);
    if (!r.started)
        fprintf(stderr, "AlarmLink: command not started: %s\n", r.error.c_str());
    else if (r.timedOut)
        fprintf(stderr, "AlarmLink: command %s killed %s\n", argv[0].c_str(),
                c.cancel && c.cancel->load() ? "at the stop" : "at its time limit");
}

} // namespace

void RunRequestSteps(const std::vector<RequestStep>& steps, const RequestContext& c)
{
    for (const RequestStep& s : steps) {
        // Kinds that end in continue print no result; the two that break reach the shared result
        // line below the switch.
        int result = 0;
        switch (s.kind) {
        case RequestStep::Kind::Print:
            fputs(s.text.c_str(), stderr);
            continue;
        case RequestStep::Kind::PrintOut:
            fputs(s.text.c_str(), stdout);
            fflush(stdout);
            continue;
        case RequestStep::Kind::SendEvent:
            result = IvBind2SendEvent(c.nvrAddress.c_str(), s.eventId, c.runtimeAddress.c_str(), nullptr);
            break;
        case RequestStep::Kind::AddBookmark:
            IvBind2AddBookmark(c.nvrAddress.c_str(), s.camera.c_str(), s.bookmark.c_str(), nullptr);
            continue;
        case RequestStep::Kind::AddBookmark2:
            result = IvBind2AddBookmark2(c.nvrAddress.c_str(), s.camera.c_str(), s.bookmark.c_str(), nullptr, 1);
            break;
        case RequestStep::Kind::RunCommand:
            RunCommand(s.row, c);
            continue;
        }
        fprintf(stderr, s.resultFormat.c_str(), result);
    }
}

void IndigoThreads::Start(std::vector<RequestStep> steps, RequestContext context)
{
    // Request threads hold a pointer to this object's flag, so they must end before the object
    // does; the destructor's Stop sees to that.
    context.cancel = &cancel_;
    if (threads_.TryRun([steps, context] { RunRequestSteps(steps, context); })) return;
    fprintf(stderr, "AlarmLink busy: %zu requests running, this one's commands are not run\n", kMaxRunning);
    // Commands are left out here because each could hold up the caller, the server's handler, for
    // its whole time limit.
    context.skipCommands = true;
    RunRequestSteps(steps, context);
}

void IndigoThreads::Stop()
{
    // The flag is set before the wait, so that the wait does not last until the commands' own
    // limits. It is cleared once the threads are done, which lets the object be used again.
    cancel_ = true;
    threads_.StopAll();
    cancel_ = false;
}

} // namespace alarmlink
