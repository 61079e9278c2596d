#pragma once
// The event list workbook in the plug-in's folder "<program>/AlarmLink": read at start; a
// new one with the title row (copied from the program's template) only when there is none.
#include <string>
#include <vector>

#include "AlarmLinkRequest.h"

namespace alarmlink {

// "<program>/AlarmLink"
std::string AlarmLinkFolder(const std::string& programFolder);
// A name from the settings may only name a file in that folder: no "/", "\" or "..".
bool IsPlainName(const std::string& name);
// "<program>/templ/alarmlink.xls", which the build writes.
std::string EventListTemplate(const std::string& programFolder);

// The rows of the list (empty when there is no usable list). A workbook that exists but
// cannot be read is left as it is.
std::vector<AlarmLinkEvent> LoadEventList(const std::string& programFolder, const std::string& fileName);

} // namespace alarmlink
