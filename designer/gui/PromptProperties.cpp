/*
 * Replaces the dialogs that wxWidgets' own file and folder properties would open. The grid calls
 * DisplayEditorDialog, which starts from the current value and asks Prompts() for a new path. A
 * refused prompt returns false and leaves the value alone.
 */
#include "PromptProperties.h"

#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include "UiPrompts.h"

PromptFileProperty::PromptFileProperty(const wxString& label, const wxString& name, const wxString& value,
                                       const wxString& wildcard)
    : wxFileProperty(label, name, value)
{
    // wxFileProperty keeps this attribute in m_wildcard, which DisplayEditorDialog later hands to
    // the chooser.
    SetAttribute(wxPG_FILE_WILDCARD, wildcard);
    SetAttribute(wxPG_FILE_SHOW_FULL_PATH, true);
}

bool PromptFileProperty::DisplayEditorDialog(wxPropertyGrid* pg, wxVariant& value)
{
    wxString path = value.GetString();
    if (!Prompts().ChooseFile(_("Choose a file"), wxString(), m_wildcard, false, pg, path)) return false;
    value = path;
    return true;
}

PromptDirProperty::PromptDirProperty(const wxString& label, const wxString& name, const wxString& value)
    : wxDirProperty(label, name, value)
{
}

bool PromptDirProperty::DisplayEditorDialog(wxPropertyGrid* pg, wxVariant& value)
{
    wxString path = value.GetString();
    if (!Prompts().ChooseFolder(_("Choose a folder"), path, pg, path)) return false;
    value = path;
    return true;
}
