/*
 * Turns the settings into tagged text for a generic dialog and reads the user's answer back into
 * the same structure. The two directions are tied together by position alone: the answer is read
 * in the order in which the description lists its parameters, so the two functions must change
 * together. Both work in place on the caller's structure. Describing also corrects it, and a
 * failed read leaves it partly updated.
 */
#include "EdgeSettings.h"

#include "SettingsAnswer.h"
#include "TaggedText.h"

namespace {

wxString Int(int v) { return wxString::Format("%d", v); }

// Both bounds are allowed values. Anything outside gets the replacement, not the nearest bound:
// with 0 to 10000 and 250, a delay of -3 becomes 250.
void Correct(int& value, int low, int high, int replacement)
{
    if (value < low || value > high) value = replacement;
}

} // namespace

wxString BuildEdgeDescription(EdgeSettings& s)
{
    Correct(s.direction, 0, 1, 0);
    Correct(s.useSubfolders, 0, 1, 1);
    Correct(s.preFrames, 0, 1000, 2);
    Correct(s.postFrames, 0, 1000, 2);
    Correct(s.framesDelay, 0, 10000, 250);
    wxString t;
    OpenTag(t, "INTEGRATORPLUGIN");
    AddTag(t, "TITLE", "Integrator Settings");
    AddHeaderParameter(t, "Transit Settings");
    AddParameter(t, "Listen Port:", "INT", " ", Int(s.listenPort));
    AddParameter(t, "Lane ID:", "INT", " ", Int(s.laneId));
    AddParameter(t, "Transit Direction:", "CHOICE", "Incoming;Outgoing", s.direction ? "Outgoing" : "Incoming");
    AddHeaderParameter(t, "Scene Camera Settings");
    AddParameter(t, "Scene Images Folder:", "STRING", " ", s.sceneFolder);
    AddParameter(t, "Use Subfolders:", "CHOICE", "No;Yes", s.useSubfolders ? "Yes" : "No");
    AddParameter(t, "Pre LPR Scene Frames:", "INT", " ", Int(s.preFrames));
    AddParameter(t, "Post LPR Scene Frames:", "INT", " ", Int(s.postFrames));
    AddParameter(t, "Frames Delay (ms):", "INT", " ", Int(s.framesDelay));
    AddHeaderParameter(t, "Database Settings");
    AddParameter(t, "Check Whitelist:", "CHOICE", "YES;NO", s.checkWhitelist == 1 ? "YES" : "NO");
    AddParameter(t, "Check Blacklist:", "CHOICE", "YES;NO", s.checkBlacklist == 1 ? "YES" : "NO");
    AddParameter(t, "Whitelist tolerance:", "INTEGER", " ", Int(s.whitelistTolerance));
    AddParameter(t, "Blacklist tolerance:", "INTEGER", " ", Int(s.blacklistTolerance));
    CloseTag(t, "INTEGRATORPLUGIN");
    return t;
}

int ApplyEdgeSettings(EdgeSettings& s, const wxString& text)
{
    // The mark counts wherever it stands in the text, and the rest of that text is then ignored.
    if (text.Find("<RESET><\\RESET>") != wxNOT_FOUND) {
        EdgeSettings fresh;
        fresh.instanceName = s.instanceName;
        fresh.direction = s.direction;
        s = fresh;
        return 1;
    }
    // Changed before the first value is read, so an answer without values still resets the port
    // and takes over the name.
    s.listenPort = 1234;
    s.instanceName = AnswerInstanceName(text);
    wxString unread = text, v;
    // Out of range means 0, not the nearest limit: 11 gives 0, while 10 stays 10.
    auto tolerance = [](int t) { return t < 0 || t > 10 ? 0 : t; };
    if (!NextAnswerValue(unread, v)) return -1;
    s.listenPort = ParseLeadingInt(v);
    if (!NextAnswerValue(unread, v)) return -1;
    s.laneId = ParseLeadingInt(v);
    if (!NextAnswerValue(unread, v)) return -1;
    // The comparison is exact, so "incoming" in small letters counts as outgoing.
    s.direction = v == "Incoming" ? 0 : 1;
    if (!NextAnswerValue(unread, v)) return -1;
    s.sceneFolder = v;
    if (!NextAnswerValue(unread, v)) return -1;
    s.useSubfolders = v == "Yes" ? 1 : 0;
    // Stored as parsed; their ranges are applied when the next description is built.
    for (int* target : {&s.preFrames, &s.postFrames, &s.framesDelay}) {
        if (!NextAnswerValue(unread, v)) return -1;
        *target = ParseLeadingInt(v);
    }
    if (!NextAnswerValue(unread, v)) return -1;
    s.checkWhitelist = v == "YES" ? 1 : 0;
    if (!NextAnswerValue(unread, v)) return -1;
    s.checkBlacklist = v == "YES" ? 1 : 0;
    if (!NextAnswerValue(unread, v)) return -1;
    s.whitelistTolerance = tolerance(ParseLeadingInt(v));
    if (!NextAnswerValue(unread, v)) return -1;
    s.blacklistTolerance = tolerance(ParseLeadingInt(v));
    return 1;
}
