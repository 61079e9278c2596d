/*
 * Describes the settings as tagged text for a dialog and reads the answer back by position, so
 * both functions must keep the same order: images folder, subfolders, report folder.
 */
#include "SnapSettings.h"

#include "SettingsAnswer.h"
#include "TaggedText.h"

wxString BuildSnapDescription(SnapSettings& s)
{
    // A value outside 0 and 1 becomes 1 in s itself, not just in the text.
    if (s.useSubfolders < 0 || s.useSubfolders > 1) s.useSubfolders = 1;
    wxString t;
    OpenTag(t, "INTEGRATORPLUGIN");
    AddTag(t, "TITLE", "Integrator Settings");
    AddParameter(t, "LPR Images Folder:", "FOLDER", " ", s.imagesFolder);
    AddParameter(t, "Use Subfolders:", "CHOICE", "No;Yes", s.useSubfolders ? "Yes" : "No");
    AddParameter(t, "Report file:", "FOLDER", " ", s.reportFolder);
    CloseTag(t, "INTEGRATORPLUGIN");
    return t;
}

int ApplySnapSettings(SnapSettings& s, const wxString& text)
{
    if (text.Find("<RESET><\\RESET>") != wxNOT_FOUND) {
        const wxString name = s.instanceName;
        s = SnapSettings();
        s.instanceName = name;
        return 1;
    }
    s.instanceName = AnswerInstanceName(text);
    // Values are stored as they are read, so a missing third one gives -1 with the first two
    // already changed.
    wxString unread = text, v;
    if (!NextAnswerValue(unread, v)) return -1;
    s.imagesFolder = v;
    if (!NextAnswerValue(unread, v)) return -1;
    s.useSubfolders = v == "Yes" ? 1 : 0;
    if (!NextAnswerValue(unread, v)) return -1;
    s.reportFolder = v;
    return 1;
}
