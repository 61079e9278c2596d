/*
 * Describes a camera's settings as tagged text and takes the edited values back.
 * ApplyCameraSettingsAnswer matches values by position alone, so its reading order must stay the
 * order in which CameraSettingsText adds the parameters.
 */
#include "CameraSettingsText.h"

#include "PluginSettingsText.h"
#include "TaggedText.h"

namespace {
// withSel adds an empty SEL tag between TYPE and DEFAULT; only the frame rate asks for it.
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
    SettingsValueReader reader(answer);
    wxString value;
    // Each field is set before the next value is read: an answer with two values changes address
    // and user and keeps password and maxFps.
    if (!reader.Next(value)) return;
    settings.address = value;
    if (!reader.Next(value)) return;
    settings.user = value;
    if (!reader.Next(value)) return;
    settings.password = value;
    if (!reader.Next(value)) return;
    settings.maxFps = ParseLeadingInt(value);
}
