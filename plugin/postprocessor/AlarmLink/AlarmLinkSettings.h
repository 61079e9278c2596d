#pragma once
// AlarmLink's settings, the description the generic dialog shows and the answer it returns.
#include <string>
#include <wx/string.h>

namespace alarmlink {

struct AlarmLinkSettings {
    std::string command = "alarmlink_command.exe";
    std::string cameraAddress = "127.0.0.1";
    std::string nvrAddress = "127.0.0.1";
    std::string runtimeAddress = "127.0.0.1";
    int serverPort = 7777;
    int minSpeed = 0;
    int maxSpeed = 100;
    int minSpeedEvent = 1;
    int maxSpeedEvent = 1;
    int minDensity = 0;
    int maxDensity = 100;
    int minDensityEvent = 1;
    int maxDensityEvent = 1;
    std::string eventListFile = "alarmlink.xls";
    int commandSeconds = 5;   // an event's command is killed with its process group after this
};

wxString DescribeSettings(const AlarmLinkSettings& s);
// The reset command gives the defaults and 1; an answer 0 (a missing value leaves that
// setting and the later ones as they were).
int ApplySettings(const wxString& text, AlarmLinkSettings& s);

} // namespace alarmlink
