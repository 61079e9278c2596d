/*
 * Writes the settings as the tagged text a generic dialog shows and reads the dialog's answer
 * back. The two directions are tied by order alone: the answer's values are taken one after
 * another, without looking at names. A setting added, removed or moved in DescribeSettings
 * therefore needs the same change in ApplySettings. Strings are held as UTF-8 in the settings and
 * converted at this border.
 */
#include "AlarmLinkSettings.h"

#include <cstdio>

#include "TaggedText.h"
#include "Utf8Text.h"

namespace alarmlink {

namespace {

void AddParameter(wxString& text, const wxString& name, const wxString& type, const wxString& value)
{
    OpenTag(text, "PARAMETER");
    AddTag(text, "NAME", name);
    AddTag(text, "TYPE", type);
    AddTag(text, "SEL", " ");
    AddTag(text, "DEFAULT", value);
    CloseTag(text, "PARAMETER");
}

// wxString::FromUTF8 gives an empty string for bytes that are not valid UTF-8.
wxString Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
wxString Int(int v) { return wxString::Format("%d", v); }

// Cuts out the next value at or after pos and moves pos behind its closing tag. For
// "<VALUE>7777<\VALUE>" from 0, the closing tag is at 11, the value is the 4 characters from 7,
// and pos becomes 19. On failure pos and value stay as they were.
bool NextValue(const wxString& text, size_t& pos, wxString& value)
{
    const size_t open = text.find("<VALUE>", pos);
    if (open == wxString::npos) return false;
    const size_t close = text.find("<\\VALUE>", open + 7);
    if (close == wxString::npos) return false;
    value = text.substr(open + 7, close - open - 7);
    pos = close + 8;
    return true;
}

} // namespace

wxString DescribeSettings(const AlarmLinkSettings& s)
{
    wxString t;
    OpenTag(t, "PROCESSORPLUGIN");
    AddTag(t, "TITLE", "AlarmLink Processor Settings");
    AddParameter(t, "Network Settings", "HEADER", " ");
    AddParameter(t, "Server Port:", "STRING", Int(s.serverPort));
    AddParameter(t, "Camera IP:", "STRING", Text(s.cameraAddress));
    AddParameter(t, "NVR IP:", "STRING", Text(s.nvrAddress));
    AddParameter(t, "RUNTIME IP:", "STRING", Text(s.runtimeAddress));
    // HEADER entries are titles with no field behind them; ApplySettings reads no value for them.
    AddParameter(t, "Vehicle Event Settings", "HEADER", " ");
    AddParameter(t, "Minimum Speed", "INT", Int(s.minSpeed));
    AddParameter(t, "Minimum Speed Event ID", "INT", Int(s.minSpeedEvent));
    AddParameter(t, "Maximum Speed", "INT", Int(s.maxSpeed));
    AddParameter(t, "Maximum Speed Event ID", "INT", Int(s.maxSpeedEvent));
    AddParameter(t, "Traffic Flow Event Settings", "HEADER", " ");
    AddParameter(t, "Minimum Density", "INT", Int(s.minDensity));
    AddParameter(t, "Minimum Density Event ID", "INT", Int(s.minDensityEvent));
    AddParameter(t, "Maximum Density", "INT", Int(s.maxDensity));
    AddParameter(t, "Maximum Density Event ID", "INT", Int(s.maxDensityEvent));
    AddParameter(t, "External File", "HEADER", " ");
    AddParameter(t, "External File Event List", "STRING", Text(s.eventListFile));
    AddParameter(t, "Command:", "STRING", Text(s.command));
    AddParameter(t, "Command Time Limit (s):", "INT", Int(s.commandSeconds));
    CloseTag(t, "PROCESSORPLUGIN");
    return t;
}

int ApplySettings(const wxString& text, AlarmLinkSettings& s)
{
    // Checked before any value is read, so a reset wins over values in the same text.
    if (text.Contains("<RESET><\\RESET>")) {
        s = AlarmLinkSettings();
        return 1;
    }
    size_t pos = 0;
    wxString v;
    // This is the order of the description, each limit followed by its event id, which differs
    // from the order of declaration in the struct.
    int* ints[] = {&s.minSpeed, &s.minSpeedEvent, &s.maxSpeed, &s.maxSpeedEvent,
                   &s.minDensity, &s.minDensityEvent, &s.maxDensity, &s.maxDensityEvent};
    // Each value is stored as soon as it is read, so a text that ends early has already changed
    // the settings before that point.
    if (!NextValue(text, pos, v)) return 0;
    s.serverPort = ParseLeadingInt(v);
    for (std::string* field : {&s.cameraAddress, &s.nvrAddress, &s.runtimeAddress}) {
        if (!NextValue(text, pos, v)) return 0;
        *field = ToUtf8(v);
    }
    for (int* field : ints) {
        if (!NextValue(text, pos, v)) return 0;
        *field = ParseLeadingInt(v);
    }
    if (!NextValue(text, pos, v)) return 0;
    s.eventListFile = ToUtf8(v);
    fprintf(stderr, "AlarmLink EXTFILE: %s\n", s.eventListFile.c_str());
    if (!NextValue(text, pos, v)) return 0;
    s.command = ToUtf8(v);
    // Settings saved before the limit existed end here and keep the default.
    if (!NextValue(text, pos, v)) return 0;
    s.commandSeconds = ParseLeadingInt(v);
    // At least one second is kept, because MyProcessor turns this into milliseconds and a limit of
    // 0 there would mean no limit at all.
    if (s.commandSeconds < 1) s.commandSeconds = 1;
    return 0;
}

} // namespace alarmlink
