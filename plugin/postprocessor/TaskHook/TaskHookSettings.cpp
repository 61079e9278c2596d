/*
 * Writes the settings as the tagged text of a generic dialog and reads the dialog's answer back
 * into them. The two directions are tied by order alone: ApplySettings ignores parameter names and
 * takes the VALUE entries one after another, so they must follow the order in which
 * DescribeSettings adds its parameters. NormaliseSettings is a separate step that brings the two
 * check flags and the direction back to 0 or 1.
 */
#include "TaskHookSettings.h"

#include "TaggedText.h"

namespace taskhook {

namespace {

// Adds one dialog field. The present setting goes out under DEFAULT, and for a CHOICE sel lists
// the options separated by ";".
void AddParameter(wxString& text, const wxString& name, const wxString& type, const wxString& sel,
                  const wxString& value)
{
    OpenTag(text, "PARAMETER");
    AddTag(text, "NAME", name);
    AddTag(text, "TYPE", type);
    AddTag(text, "SEL", sel);
    AddTag(text, "DEFAULT", value);
    CloseTag(text, "PARAMETER");
}

wxString Int(int v) { return wxString::Format("%d", v); }

// The next "<VALUE>...<\VALUE>" pair from pos on; false when there is none.
bool NextValue(const wxString& text, size_t& pos, wxString& value)
{
    const size_t open = text.find("<VALUE>", pos);
    if (open == wxString::npos) return false;
    const size_t close = text.find("<\\VALUE>", open + 7);
    if (close == wxString::npos) return false;
    // The opening tag has 7 characters and the closing one 8, hence the offsets; pos moves past
    // the pair only on success.
    value = text.substr(open + 7, close - open - 7);
    pos = close + 8;
    return true;
}

} // namespace

wxString DescribeSettings(const TaskHookSettings& s)
{
    wxString t;
    OpenTag(t, "PROCESSORPLUGIN");
    AddTag(t, "TITLE", "External Command Processor Settings");
    AddParameter(t, "Command:", "STRING", " ", s.command);
    AddParameter(t, "Check Whitelist", "CHOICE", "YES;NO", s.checkWhite ? "YES" : "NO");
    AddParameter(t, "Check Blacklist", "CHOICE", "YES;NO", s.checkBlack ? "YES" : "NO");
    AddTag(t, "TITLE", "Alarm codes");
    AddParameter(t, "Not in Whitelist Code", "INT", "0", Int(s.notInWhiteCode));
    AddParameter(t, "Expired Whitelist Code", "INT", "0", Int(s.expiredWhiteCode));
    AddParameter(t, "Blacklist Code", "INT", "0", Int(s.blackCode));
    AddParameter(t, "Transit Direction", "CHOICE", "Incoming;Outgoing", s.direction == 0 ? "Incoming" : "Outgoing");
    AddParameter(t, "Whitelist Tolerance", "INT", "0", Int(s.whiteTolerance));
    AddParameter(t, "Blacklist Tolerance", "INT", "0", Int(s.blackTolerance));
    AddParameter(t, "Additional Parameters (with space):", "STRING", "", s.additional);
    CloseTag(t, "PROCESSORPLUGIN");
    return t;
}

int ApplySettings(const wxString& text, TaskHookSettings& s)
{
    // A reset anywhere in the text wins over any values that come with it.
    if (text.Contains("<RESET><\\RESET>")) {
        s = TaskHookSettings();
        return 1;
    }
    size_t pos = 0;
    wxString v;
    // Values outside 0 to 100 become 0, so 150 gives 0. EffectiveTolerance has a lower bound of
    // its own.
    auto tolerance = [](const wxString& value) {
        const int t = ParseLeadingInt(value);
        return t < 0 || t > 100 ? 0 : t;
    };
    // Each value is stored as soon as it is read, so a short answer still changes the settings
    // before the jump.
    if (!NextValue(text, pos, v)) goto tolerances;
    s.command = v;
    if (!NextValue(text, pos, v)) goto tolerances;
    // The match is exact: "Yes" or "yes" switches the check off.
    s.checkWhite = v == "YES" ? 1 : 0;
    if (!NextValue(text, pos, v)) goto tolerances;
    s.checkBlack = v == "YES" ? 1 : 0;
    if (!NextValue(text, pos, v)) goto tolerances;
    s.notInWhiteCode = ParseLeadingInt(v);
    if (!NextValue(text, pos, v)) goto tolerances;
    s.expiredWhiteCode = ParseLeadingInt(v);
    if (!NextValue(text, pos, v)) goto tolerances;
    s.blackCode = ParseLeadingInt(v);
    if (!NextValue(text, pos, v)) goto tolerances;
    s.direction = v == "Incoming" ? 0 : 1;
    if (!NextValue(text, pos, v)) goto tolerances;
    s.whiteTolerance = tolerance(v);
    if (!NextValue(text, pos, v)) goto tolerances;
    s.blackTolerance = tolerance(v);
    // This tenth value is optional; without it the earlier text stays and the result is still 0.
    if (NextValue(text, pos, v)) s.additional = v;
    return 0;
// Also reached when only the second tolerance is missing, so a first one just stored is dropped
// again.
tolerances:
    s.whiteTolerance = 0;
    s.blackTolerance = 0;
    return -1;
}

void NormaliseSettings(TaskHookSettings& s)
{
    if (s.checkWhite != 0 && s.checkWhite != 1) s.checkWhite = 1;
    if (s.checkBlack != 0 && s.checkBlack != 1) s.checkBlack = 1;
    if (s.direction != 0 && s.direction != 1) s.direction = 0;
}

} // namespace taskhook
