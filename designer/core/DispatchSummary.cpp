/*
 * Splits a summary at each "::" and takes plate, time and image file from the pieces that a
 * separator closes.
 */
#include "DispatchSummary.h"

#include <vector>

bool ParseDispatchFields(const wxString& summary, const wxDateTime& now, DispatchFields& out)
{
    // Fields that are followed by "::", in order.
    std::vector<wxString> closed;
    size_t pos = 0;
    for (;;) {
        const size_t sep = summary.find("::", pos);
        if (sep == wxString::npos) break;
        closed.push_back(summary.substr(pos, sep - pos));
        pos = sep + 2;
    }
    // "A::B::C" closes only A and B, so it passes with plate A, the time now and no image file.
    if (closed.size() < 2) return false;
    out.plate = closed[0];
    out.time = now;
    if (closed.size() >= 3) {
        wxDateTime t;
        wxString::const_iterator end;
        if (t.ParseFormat(closed[2], "%d-%m-%Y %H:%M:%S", &end)) out.time = t;
    }
    out.imageFile = closed.size() >= 4 ? closed[3] : wxString();
    return true;
}
