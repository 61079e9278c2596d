#pragma once
// Carries out one request's steps on a thread of its own, with its own copies: console
// lines, the NVR calls and the event-list commands (argv, never a shell).
#include <string>
#include <vector>

#include "AlarmLinkRequest.h"

namespace alarmlink {

struct RequestContext {
    std::string nvrAddress;
    std::string runtimeAddress;
    std::string commandFolder;   // "<program>/AlarmLink"
    std::string command;         // a plain file name in that folder
};

// Runs the steps on the calling thread.
void RunRequestSteps(const std::vector<RequestStep>& steps, const RequestContext& context);
// Runs them on a new detached thread (nothing is shared with the caller).
void StartIndigoThread(std::vector<RequestStep> steps, RequestContext context);

// argv of an event's command: the path, the keyword (upper case, trimmed), the bookmark and
// the alarm id.
std::vector<std::string> CommandArguments(const std::string& path, const AlarmLinkEvent& row);

} // namespace alarmlink
