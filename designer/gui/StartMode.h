#pragma once
// The start mode of the designer from its command line: 0 normal, 1 debug ("-dbg" or
// "-DBG"), 2 debug without the start-up login ("-nopwd"). Only the first argument counts,
// compared exactly. Skipping the login is a developer's switch: a release build keeps the
// login and starts in debug mode instead, saying so in *notice.
#include <vector>

#include <wx/string.h>

int StartModeFromArgs(const std::vector<wxString>& args, bool debugBuild, wxString* notice = nullptr);

// Whether this build is a debug build (the one that honours "-nopwd").
constexpr bool IsDebugBuild()
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}
