#pragma once
// One sensor request turned into what is to be done: console lines, NVR calls and event
// commands, in order. Pure: nothing is called here.
#include <string>
#include <vector>

#include "AlarmLinkSettings.h"

namespace alarmlink {

// One row of the event list.
struct AlarmLinkEvent {
    std::string keyword;
    int alarmId = 0;
    std::string bookmark;
    std::string cameraAddress;
};

struct RequestStep {
    enum class Kind { Print, PrintOut, SendEvent, AddBookmark, AddBookmark2, RunCommand };
    Kind kind = Kind::Print;
    std::string text;          // Print (error stream), PrintOut (standard output)
    int eventId = 0;           // SendEvent
    std::string camera;        // bookmarks
    std::string bookmark;      // bookmarks
    std::string resultFormat;  // after a call: "RESULT: %d\n" or "RES: %d\n"
    AlarmLinkEvent row;        // RunCommand
};

// text: the received request with one line feed appended.
std::vector<RequestStep> PlanRequest(const std::string& text, const AlarmLinkSettings& s,
                                     const std::vector<AlarmLinkEvent>& events);

// Upper case of ASCII letters, and the same trimmed of C white space at both ends.
std::string UpperCase(std::string s);
std::string TrimmedUpper(const std::string& s);
// A leading number as strtod reads it in the C locale (none: 0), as a 32-bit float.
float ReadNumber(const char* text);

} // namespace alarmlink
