/*
 * Turns the integrator settings into the tagged text the settings dialog shows, and reads the
 * dialog's answer back into them. Values are matched purely by position, so the order of the
 * AddParameter calls in BuildSettingsDescription and the order of the reads in ApplySettingsText
 * must change together. Ranges are corrected while the description is built; the answer's numbers
 * are stored as parsed, except that a negative last one becomes 0.
 */
#include "IntegratorSettings.h"

#include "SettingsAnswer.h"
#include "TaggedText.h"

namespace {

wxString Int(int v) { return wxString::Format("%d", v); }

void Correct(int& value, int low, int high, int replacement)
{
    if (value < low || value > high) value = replacement;
}

} // namespace

wxString BuildSettingsDescription(IntegratorSettings& s)
{
    // The replacements are not all the struct's defaults: a consecutiveError of 1001 becomes 2,
    // while a fresh struct has 5. Correcting direction also keeps the index into kDirections
    // within 0 to 2.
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

    // ApplySettingsText compares with the same words, so a spelling changed only here would be
    // read back as Automatic.
    static const char* const kDirections[] = {"Incoming", "Outgoing", "Automatic"};
    wxString t;
    OpenTag(t, "INTEGRATORPLUGIN");
    AddTag(t, "TITLE", "Integrator Settings");
    AddHeaderParameter(t, "Transit Settings");
    AddParameter(t, "Lane ID:", "INT", " ", Int(s.laneId));
    AddParameter(t, "Transit Direction:", "CHOICE", "Incoming;Outgoing;Automatic", kDirections[s.direction]);
    AddParameter(t, "LPR Images Folder:", "FOLDER", " ", s.lprFolder);
    AddParameter(t, "Use Subfolders:", "CHOICE", "No;Yes", s.useSubfolders ? "Yes" : "No");
    AddHeaderParameter(t, "Processor Settings");
    AddParameter(t, "Recognition Buffer Len:", "INT", " ", Int(s.bufferLen));
    AddParameter(t, "Consecutive Error:", "INT", " ", Int(s.consecutiveError));
    AddParameter(t, "Num. Min. Recurrence:", "INT", " ", Int(s.minRecurrence));
    AddParameter(t, "Min Char Difference:", "INT", " ", Int(s.minCharDifference));
    AddParameter(t, "Same plate timeout (s):", "INT", " ", Int(s.samePlateTimeout));
    AddHeaderParameter(t, "Scene Camera Settings");
    AddParameter(t, "Scene Images Folder:", "STRING", " ", s.sceneFolder);
    AddParameter(t, "Pre LPR Frames:", "INT", " ", Int(s.preFrames));
    AddParameter(t, "Post LPR Frames:", "INT", " ", Int(s.postFrames));
    AddParameter(t, "Frames Delay (ms):", "INT", " ", Int(s.framesDelay));
    AddHeaderParameter(t, "Database Settings");
    // These choices are in capitals, unlike the Yes of the subfolders; the reader compares each
    // with its exact spelling.
    AddParameter(t, "Check Whitelist:", "CHOICE", "YES;NO", s.checkWhitelist == 1 ? "YES" : "NO");
    AddParameter(t, "Check Blacklist:", "CHOICE", "YES;NO", s.checkBlacklist == 1 ? "YES" : "NO");
    AddParameter(t, "Whitelist tolerance:", "INTEGER", "0", Int(s.whitelistTolerance));
    AddParameter(t, "Blacklist tolerance:", "INTEGER", "0", Int(s.blacklistTolerance));
    AddParameter(t, "Delta Whitelist (Min 0 -> Disable):", "INTEGER", "0", Int(s.learningMinutes));
    CloseTag(t, "INTEGRATORPLUGIN");
    return t;
}

int ApplySettingsText(IntegratorSettings& s, const wxString& text)
{
    // Preset for an answer that breaks off early: one ending after the buffer length returns -1
    // with consecutiveError 5 and minRecurrence 3.
    s.bufferLen = 10;
    s.consecutiveError = 5;
    s.minRecurrence = 3;
    if (text.Find("<RESET><\\RESET>") != wxNOT_FOUND) {
        // A reset restores the struct's defaults but keeps direction and instance name, and
        // returns before any value is read.
        const int direction = s.direction;
        const wxString name = s.instanceName;
        s = IntegratorSettings();
        s.direction = direction;
        s.instanceName = name;
        return 1;
    }
    s.samePlateTimeout = 300;
    s.lprFolder = "C:/img";

    s.instanceName = AnswerInstanceName(text);

    wxString unread = text, v;
    // Same order as the processor settings in the description.
    int* const ints[] = {&s.bufferLen, &s.consecutiveError, &s.minRecurrence, &s.minCharDifference,
                         &s.samePlateTimeout};
    if (!NextAnswerValue(unread, v)) return -1;
    s.laneId = ParseLeadingInt(v);
    if (!NextAnswerValue(unread, v)) return -1;
    // Any word other than these two, even an unknown one, gives Automatic.
    s.direction = v == "Incoming" ? 0 : v == "Outgoing" ? 1 : 2;
    if (!NextAnswerValue(unread, v)) return -1;
    s.lprFolder = v;
    if (!NextAnswerValue(unread, v)) return -1;
    s.useSubfolders = v == "Yes" ? 1 : 0;
    for (int* target : ints) {
        if (!NextAnswerValue(unread, v)) return -1;
        *target = ParseLeadingInt(v);
    }
    if (!NextAnswerValue(unread, v)) return -1;
    s.sceneFolder = v;
    for (int* target : {&s.preFrames, &s.postFrames, &s.framesDelay}) {
        if (!NextAnswerValue(unread, v)) return -1;
        *target = ParseLeadingInt(v);
    }
    if (!NextAnswerValue(unread, v)) return -1;
    s.checkWhitelist = v == "YES" ? 1 : 0;
    if (!NextAnswerValue(unread, v)) return -1;
    s.checkBlacklist = v == "YES" ? 1 : 0;
    if (!NextAnswerValue(unread, v)) return -1;
    s.whitelistTolerance = ParseLeadingInt(v);
    if (!NextAnswerValue(unread, v)) return -1;
    s.blacklistTolerance = ParseLeadingInt(v);
    // The eighteenth value may be missing without failing the answer; it then counts as 0, which
    // the dialog's label calls disabled.
    s.learningMinutes = NextAnswerValue(unread, v) ? ParseLeadingInt(v) : 0;
    if (s.learningMinutes < 0) s.learningMinutes = 0;
    s.notWhitelistedCode = 1;
    s.blacklistedCode = 4;
    s.expiredCode = 2;
    return 1;
}
