#pragma once
// TaskHook's settings: the description the generic dialog shows and the answer it returns.
#include <string>
#include <wx/string.h>

namespace taskhook {

struct TaskHookSettings {
    int checkWhite = 1;
    int checkBlack = 1;
    int notInWhiteCode = 1;
    int blackCode = 4;
    int expiredWhiteCode = 2;
    int blackTolerance = 0;
    int whiteTolerance = 0;
    wxString command = "Quorvex.exe";
    wxString additional = " ";
    int direction = 0;   // 0 incoming, 1 outgoing
};

wxString DescribeSettings(const TaskHookSettings& s);
// The reset command gives the defaults and 1; an answer 0, or -1 when a tolerance's value
// is missing (both tolerances are then 0).
int ApplySettings(const wxString& text, TaskHookSettings& s);
// What Start does: check flags and direction outside 0/1 become 1, 1 and 0.
void NormaliseSettings(TaskHookSettings& s);

} // namespace taskhook
