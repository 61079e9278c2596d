/*
 * Converts the settings block to tagged text and back, and works out which device to open.
 * WriteSettings and ReadSettings must use the same tag names; TITLE is written but not read back.
 */
#include "SkyClockSettings.h"

#include "TaggedText.h"
#include "Utf8Text.h"

namespace skyclock {

SkyClockSettings DefaultSettings()
{
    SkyClockSettings s;
    s.port = 1;
    s.baudRate = 9600;
    s.period = 60;
    s.enable = 1;
    return s;
}

std::string DevicePath(const SkyClockSettings& s)
{
    if (!s.device.empty()) return s.device;
    // Ports count from 1 but ttyS devices from 0, so a port below 1 has no device and gives an
    // empty path.
    if (s.port < 1) return std::string();
    return "/dev/ttyS" + std::to_string(s.port - 1);
}

wxString WriteSettings(const SkyClockSettings& s)
{
    wxString text;
    OpenTag(text, "PROCESSORPLUGIN");
    AddTag(text, "TITLE", "Blinkrig Settings");
    AddIntTag(text, "COMPORT", s.port);
    AddIntTag(text, "ENABLE", s.enable);
    AddIntTag(text, "SYNCROTIME", s.period);
    AddIntTag(text, "BAUDRATE", s.baudRate);
    AddTag(text, "DEVICE", wxString::FromUTF8(s.device.c_str()));
    CloseTag(text, "PROCESSORPLUGIN");
    return text;
}

// The result tells a reset from a normal read, not success from failure. The reset marker wins
// wherever it stands in the text, and the other keys are then ignored.
bool ReadSettings(const wxString& text, SkyClockSettings& s)
{
    if (text.Contains("<RESET><\\RESET>")) {
        s = DefaultSettings();
        return true;
    }
    s.period = GetTagInt(text, "SYNCROTIME");
    s.port = GetTagInt(text, "COMPORT");
    s.enable = GetTagInt(text, "ENABLE");
    s.baudRate = GetTagInt(text, "BAUDRATE");
    s.device = ToUtf8(GetTagValue(text, "DEVICE"));
    return false;
}

} // namespace skyclock
