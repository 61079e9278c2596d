#include "IndigoThread.h"

#include "EventList.h"

#include <cstdio>
#include <thread>

#include "platform/NvrBridge.h"
#include "platform/Paths.h"
#include "platform/ProcessRunner.h"

namespace alarmlink {

std::vector<std::string> CommandArguments(const std::string& path, const AlarmLinkEvent& row)
{
    return {path, TrimmedUpper(row.keyword), row.bookmark, std::to_string(row.alarmId)};
}

namespace {

void RunCommand(const AlarmLinkEvent& row, const RequestContext& c)
{
    const std::string path = IsPlainName(c.command) ? JoinPath(c.commandFolder, c.command) : std::string();
    const std::vector<std::string> argv = CommandArguments(path.empty() ? c.command : path, row);
    const bool exists = !path.empty() && FileExists(path);
    const std::string shown = (exists ? argv[0] : "\"" + argv[0] + "\"") + " \"" + argv[1] + "\" \"" + argv[2] +
                              "\" " + argv[3] + " ";
    printf("EXTERNAL COMMAND: %s\n", shown.c_str());
    if (!exists) {
        printf("COMMAND DOES NOT EXIST\n");
        fflush(stdout);
        return;
    }
    fflush(stdout);
    const ProcessOutcome r = RunProcess(argv);
    if (!r.started) fprintf(stderr, "AlarmLink: command not started: %s\n", r.error.c_str());
}

} // namespace

void RunRequestSteps(const std::vector<RequestStep>& steps, const RequestContext& c)
{
    for (const RequestStep& s : steps) {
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

void StartIndigoThread(std::vector<RequestStep> steps, RequestContext context)
{
    std::thread([steps = std::move(steps), context = std::move(context)] { RunRequestSteps(steps, context); })
        .detach();
}

} // namespace alarmlink
