/*
 * Checks a name typed for a project item and returns the first warning that applies. The checks
 * run from cheap text tests to the project-wide look-up.
 */
#include "NameRule.h"

#include <wx/intl.h>
#include "PluginSettingsText.h"
#include "Project.h"
#include "platform/Cp1252.h"
#include "platform/SafeName.h"

// Labels are returned untranslated: NameProblem translates the joined sentence, so each label with
// each ending is a message of its own.
wxString NameLabel(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Board: return "Board name";
    case ItemKind::Camera: return "Camera name";
    case ItemKind::Integrator: return "Lane name";
    case ItemKind::Lane: return "ROI Name";
    case ItemKind::Trigger: return "Trigger name";
    case ItemKind::PostProcessor: return "Post Processor name";
    }
    return "Name";
}

bool NameInUse(const wxString& name)
{
    Project& p = TheProject;
    // The id look-ups signal a miss with -1, so id 0 counts as found.
    return p.FindBoardByName(name) || p.GetCameraIdByName(name) != -1 || p.GetIntegratorByName(name) ||
           p.GetLaneIdByName(name) != -1 || p.GetTriggerByName(name) || p.GetPostProcessorByName(name);
}

wxString NameProblem(ItemKind kind, const wxString& name, const wxString& currentName)
{
    const wxString label = NameLabel(kind);
    if (name.empty()) return wxGetTranslation(label + " not specified");
    if (name.Contains(" ")) return wxGetTranslation(label + " cannot contain spaces");
    const std::wstring wide = name.ToStdWstring();
    bool valid = IsCp1252(wide) && !BreaksSettingsText(name);
    // Camera and lane names become stream and file names.
    if ((kind == ItemKind::Camera || kind == ItemKind::Lane) && !IsSafeName(wide)) valid = false;
    if (!valid) return wxGetTranslation(label + " not valid");
    // Without the comparison an unchanged name would collide with its own item.
    if (name != currentName && NameInUse(name)) return wxGetTranslation(label + " needs to be unique");
    return wxString();
}
