#include "CameraSettingsText.h"

#include "TaggedText.h"

namespace {
void AddParameter(wxString& text, const wxString& name, const wxString& type, const wxString& value,
                  bool withSel)
{
    OpenTag(text, "PARAMETER");
    AddTag(text, "NAME", name);
    AddTag(text, "TYPE", type);
    if (withSel) AddTag(text, "SEL", "");
    AddTag(text, "DEFAULT", value);
    CloseTag(text, "PARAMETER");
}
}

wxString CameraSettingsText(const wxString& addressLabel, const wxString& userLabel,
                            const CameraSettings& current)
{
    wxString text;
    OpenTag(text, "CAMERAPLUGIN");
    AddTag(text, "TITLE", "Video Settings");
    AddParameter(text, addressLabel, "STRING", current.address, false);
    AddParameter(text, userLabel, "STRING", current.user, false);
    AddParameter(text, "Password", "PASSWORD", current.password, false);
    AddParameter(text, "Max FPS (0-30)", "INT", wxString::Format("%d", current.maxFps), true);
    CloseTag(text, "CAMERAPLUGIN");
    return text;
}

void ApplyCameraSettingsAnswer(const wxString& answer, CameraSettings& settings)
{
    static const wxString open = "<VALUE>";
    static const wxString close = "<\\VALUE>";
    wxString rest = answer;
    for (int i = 0; i < 4; ++i) {
        const size_t p = rest.find(open);
        const size_t q = rest.find(close);
        if (p == wxString::npos || q == wxString::npos || q < p + open.length()) return;
        const wxString value = rest.substr(p + open.length(), q - p - open.length());
        rest = rest.substr(q + close.length());
        switch (i) {
        case 0: settings.address = value; break;
        case 1: settings.user = value; break;
        case 2: settings.password = value; break;
        default: settings.maxFps = ParseLeadingInt(value); break;
        }
    }
}
