#pragma once
// File and folder rows of a property grid whose choosers go through the designer's
// prompts, so that tests answer them like every other question.
#include <wx/propgrid/props.h>

class PromptFileProperty : public wxFileProperty {
public:
    PromptFileProperty(const wxString& label, const wxString& name, const wxString& value, const wxString& wildcard);

protected:
    bool DisplayEditorDialog(wxPropertyGrid* pg, wxVariant& value) override;
};

class PromptDirProperty : public wxDirProperty {
public:
    PromptDirProperty(const wxString& label, const wxString& name, const wxString& value);

protected:
    bool DisplayEditorDialog(wxPropertyGrid* pg, wxVariant& value) override;
};
