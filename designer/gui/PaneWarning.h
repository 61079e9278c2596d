#pragma once
// A user error of a pane or dialog: a warning through wx's log (its record names the
// handler), shown at once so that it comes before whatever the handler shows next.
#include <wx/log.h>
#include <wx/string.h>

#define DORV_PANE_WARNING(text)              \
    do {                                     \
        wxLogWarning("%s", wxString(text));  \
        wxLog::FlushActive();                \
    } while (0)
