#include "IntegratorSettings.h"

#include "TaggedText.h"

namespace {

void Parameter(wxString& t, const char* name, const char* type, const char* sel, const wxString& value)
{
    OpenTag(t, "PARAMETER");
    AddTag(t, "NAME", name);
    AddTag(t, "TYPE", type);
    AddTag(t, "SEL", sel);
    AddTag(t, "DEFAULT", value);
    CloseTag(t, "PARAMETER");
}

void Header(wxString& t, const char* name) { Parameter(t, name, "HEADER", " ", " "); }

wxString Int(int v) { return wxString::Format("%d", v); }

void Correct(int& value, int low, int high, int replacement)
{
    if (value < low || value > high) value = replacement;
}

// The next "<VALUE>...<\VALUE>" of the unread text; false when there is none.
bool NextValue(wxString& unread, wxString& value)
{
    const int open = unread.Find("<VALUE>");
    const int close = unread.Find("<\\VALUE>");
    if (open == wxNOT_FOUND || close == wxNOT_FOUND || close < open + 7) return false;
    value = unread.Mid(static_cast<size_t>(open) + 7, static_cast<size_t>(close - open - 7));
    unread = unread.Mid(static_cast<size_t>(close) + 8);
    return true;
}

} // namespace

wxString BuildSettingsDescription(IntegratorSettings& s)
{
    Correct(s.direction, 0, 2, 2);
    Correct(s.useSubfolders, 0, 1, 1);
    Correct(s.bufferLen, 0, 1000, 10);
    Correct(s.consecutiveError, 0, 1000, 2);
    Correct(s.minRecurrence, 0, 20, 3);
    Correct(s.minCharDifference, 0, 1000, 2);
    if (s.samePlateTimeout < 0) s.samePlateTimeout = 300;
    Correct(s.preFrames, 0, 1000, 2);
    Correct(s.postFrames, 0, 1000, 2);
    Correct(s.framesDelay, 0, 10000, 250);

    static const char* const kDirections[] = {"Incoming", "Outgoing", "Automatic"};
    wxString t;
    OpenTag(t, "INTEGRATORPLUGIN");
    AddTag(t, "TITLE", "Integrator Settings");
    Header(t, "Transit Settings");
    Parameter(t, "Lane ID:", "INT", " ", Int(s.laneId));
    Parameter(t, "Transit Direction:", "CHOICE", "Incoming;Outgoing;Automatic", kDirections[s.direction]);
    Parameter(t, "LPR Images Folder:", "FOLDER", " ", s.lprFolder);
    Parameter(t, "Use Subfolders:", "CHOICE", "No;Yes", s.useSubfolders ? "Yes" : "No");
    Header(t, "Processor Settings");
    Parameter(t, "Recognition Buffer Len:", "INT", " ", Int(s.bufferLen));
    Parameter(t, "Consecutive Error:", "INT", " ", Int(s.consecutiveError));
    Parameter(t, "Num. Min. Recurrence:", "INT", " ", Int(s.minRecurrence));
    Parameter(t, "Min Char Difference:", "INT", " ", Int(s.minCharDifference));
    Parameter(t, "Same plate timeout (s):", "INT", " ", Int(s.samePlateTimeout));
    Header(t, "Scene Camera Settings");
    Parameter(t, "Scene Images Folder:", "STRING", " ", s.sceneFolder);
    Parameter(t, "Pre LPR Frames:", "INT", " ", Int(s.preFrames));
    Parameter(t, "Post LPR Frames:", "INT", " ", Int(s.postFrames));
    Parameter(t, "Frames Delay (ms):", "INT", " ", Int(s.framesDelay));
    Header(t, "Database Settings");
    Parameter(t, "Check Whitelist:", "CHOICE", "YES;NO", s.checkWhitelist == 1 ? "YES" : "NO");
    Parameter(t, "Check Blacklist:", "CHOICE", "YES;NO", s.checkBlacklist == 1 ? "YES" : "NO");
    Parameter(t, "Whitelist tolerance:", "INTEGER", "0", Int(s.whitelistTolerance));
    Parameter(t, "Blacklist tolerance:", "INTEGER", "0", Int(s.blacklistTolerance));
    Parameter(t, "Delta Whitelist (Min 0 -> Disable):", "INTEGER", "0", Int(s.learningMinutes));
    CloseTag(t, "INTEGRATORPLUGIN");
    return t;
}

int ApplySettingsText(IntegratorSettings& s, const wxString& text)
{
    s.bufferLen = 10;
    s.consecutiveError = 5;
    s.minRecurrence = 3;
    if (text.Find("<RESET><\\RESET>") != wxNOT_FOUND) {
        const int direction = s.direction;
        const wxString name = s.instanceName;
        s = IntegratorSettings();
        s.direction = direction;
        s.instanceName = name;
        return 1;
    }
    s.samePlateTimeout = 300;
    s.lprFolder = "C:/img";

    const int open = text.Find("<INTNAME>");
    const int close = text.Find("<\\INTNAME>");
    if (open == wxNOT_FOUND || close == wxNOT_FOUND || close < open + 9)
        s.instanceName = "GATE UNDEF";
    else
        s.instanceName = text.Mid(static_cast<size_t>(open) + 9, static_cast<size_t>(close - open - 9));

    wxString unread = text, v;
    int* const ints[] = {&s.bufferLen, &s.consecutiveError, &s.minRecurrence, &s.minCharDifference,
                         &s.samePlateTimeout};
    if (!NextValue(unread, v)) return -1;
    s.laneId = ParseLeadingInt(v);
    if (!NextValue(unread, v)) return -1;
    s.direction = v == "Incoming" ? 0 : v == "Outgoing" ? 1 : 2;
    if (!NextValue(unread, v)) return -1;
    s.lprFolder = v;
    if (!NextValue(unread, v)) return -1;
    s.useSubfolders = v == "Yes" ? 1 : 0;
    for (int* target : ints) {
        if (!NextValue(unread, v)) return -1;
        *target = ParseLeadingInt(v);
    }
    if (!NextValue(unread, v)) return -1;
    s.sceneFolder = v;
    for (int* target : {&s.preFrames, &s.postFrames, &s.framesDelay}) {
        if (!NextValue(unread, v)) return -1;
        *target = ParseLeadingInt(v);
    }
    if (!NextValue(unread, v)) return -1;
    s.checkWhitelist = v == "YES" ? 1 : 0;
    if (!NextValue(unread, v)) return -1;
    s.checkBlacklist = v == "YES" ? 1 : 0;
    if (!NextValue(unread, v)) return -1;
    s.whitelistTolerance = ParseLeadingInt(v);
    if (!NextValue(unread, v)) return -1;
    s.blacklistTolerance = ParseLeadingInt(v);
    s.learningMinutes = NextValue(unread, v) ? ParseLeadingInt(v) : 0;
    if (s.learningMinutes < 0) s.learningMinutes = 0;
    s.notWhitelistedCode = 1;
    s.blacklistedCode = 4;
    s.expiredCode = 2;
    return 1;
}
