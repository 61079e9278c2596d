/*
 * Maps the first command-line argument to a start mode, falling back to 0 when it is missing or
 * unknown; the notice is emptied first, so old text never survives.
 */
#include "StartMode.h"

int StartModeFromArgs(const std::vector<wxString>& args, bool debugBuild, wxString* notice)
{
    if (notice) notice->clear();
    // args[0] is the program.
    if (args.size() < 2) return 0;
    const wxString& first = args[1];
    int mode = 0;
    if (first == "-dbg" || first == "-DBG") mode = 1;
    if (first == "-nopwd") {
        if (debugBuild) {
            mode = 2;
        } else {
            mode = 1;
            if (notice) *notice = "-nopwd works only in a debug build: starting in debug mode, the login is kept.";
        }
    }
    return mode;
}
