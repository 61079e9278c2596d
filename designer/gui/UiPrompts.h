#pragma once
// The one way the designer asks its user anything: message boxes, file and folder
// choosers, text entry and the shell's own modal dialogs. The program shows wx dialogs;
// tests answer from a script (ScriptedPrompts) so that no person is needed.
#include <wx/string.h>

class wxDialog;
class wxWindow;

class UiPrompts {
public:
    virtual ~UiPrompts() = default;
    // style: the wxMessageBox flags (wxYES_NO, wxOK, wxICON_...); returns wxYES, wxNO,
    // wxOK or wxCANCEL.
    virtual int Message(const wxString& message, const wxString& caption, long style, wxWindow* parent) = 0;
    // wildcard as for wxFileDialog; save asks for a file to write. False when cancelled.
    virtual bool ChooseFile(const wxString& message, const wxString& defaultFolder, const wxString& wildcard,
                            bool save, wxWindow* parent, wxString& path) = 0;
    virtual bool ChooseFolder(const wxString& message, const wxString& defaultFolder, wxWindow* parent,
                              wxString& path) = 0;
    // False when cancelled; text keeps what was typed (starting from defaultValue).
    virtual bool EnterText(const wxString& message, const wxString& caption, const wxString& defaultValue,
                           wxWindow* parent, wxString& text) = 0;
    // Shows one of the shell's dialogs modally and returns its end code.
    virtual int RunModal(wxDialog& dialog) = 0;
};

// The prompts the shell uses: the wx dialogs unless another set was installed.
UiPrompts& Prompts();
// Installs prompts (null restores the wx dialogs); the caller keeps ownership.
void SetPrompts(UiPrompts* prompts);

// Shows warnings and errors of wx's log through the installed prompts (one message box per
// flushed batch), so that a test's script sees them too.
void InstallPromptsLog();
