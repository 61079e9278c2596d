/*
 * Routes each question to the installed prompts object or, while none is installed, to a static
 * one built on wx dialogs. A wx log target gathers warnings and errors and, when flushed, sends
 * them along the same route. The choice is made at each call, so a set installed later also
 * receives what was logged before it.
 */
#include "UiPrompts.h"

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace {
class WxPrompts : public UiPrompts {
public:
    int Message(const wxString& message, const wxString& caption, long style, wxWindow* parent) override
    {
        return wxMessageBox(message, caption, style, parent);
    }
    bool ChooseFile(const wxString& message, const wxString& defaultFolder, const wxString& wildcard, bool save,
                    wxWindow* parent, wxString& path) override
    {
        wxFileDialog dlg(parent, message, defaultFolder, wxEmptyString, wildcard,
                         save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        // Cancel returns before path is assigned, so the caller's old value survives; the other
        // choosers do the same.
        if (dlg.ShowModal() != wxID_OK) return false;
        path = dlg.GetPath();
        return true;
    }
    bool ChooseFolder(const wxString& message, const wxString& defaultFolder, wxWindow* parent,
                      wxString& path) override
    {
        wxDirDialog dlg(parent, message, defaultFolder);
        if (dlg.ShowModal() != wxID_OK) return false;
        path = dlg.GetPath();
        return true;
    }
    bool EnterText(const wxString& message, const wxString& caption, const wxString& defaultValue, wxWindow* parent,
                   wxString& text) override
    {
        wxTextEntryDialog dlg(parent, message, caption, defaultValue, wxOK | wxCANCEL | wxCENTRE);
        if (dlg.ShowModal() != wxID_OK) return false;
        text = dlg.GetValue();
        return true;
    }
    int RunModal(wxDialog& dialog) override { return dialog.ShowModal(); }
};

WxPrompts gWx;
UiPrompts* gInstalled = nullptr;

// Collects warnings and errors and shows them as one message box when wx flushes the log.
class PromptsLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level <= wxLOG_Warning) {
            // Lower wx levels are more severe. A warning (2) followed by an error (1) leaves 1
            // here, and the whole batch is shown as an error.
            if (level < worst_) worst_ = level;
            pending_ += (pending_.empty() ? "" : "\n") + msg;
        } else {
            wxLog::DoLogRecord(level, msg, info);
        }
    }
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        fputs(msg.utf8_str(), stderr);
        fputc('\n', stderr);
    }

public:
    void Flush() override
    {
        // The base flush may still log a note about repeated messages, which then joins this
        // batch.
        wxLog::Flush();
        if (pending_.empty()) return;
        // Taken and reset before the box opens: its event loop can flush the log again, and the
        // same text would be shown twice.
        const wxString text = pending_;
        const bool error = worst_ < wxLOG_Warning;
        pending_.clear();
        worst_ = wxLOG_Warning;
        Prompts().Message(text, error ? "Error" : "Warning", wxOK | (error ? wxICON_ERROR : wxICON_WARNING), nullptr);
    }

private:
    wxString pending_;
    wxLogLevel worst_ = wxLOG_Warning;
};
}

UiPrompts& Prompts() { return gInstalled ? *gInstalled : gWx; }

void SetPrompts(UiPrompts* prompts) { gInstalled = prompts; }

// SetActiveTarget hands the previous target back to the caller, who must delete it.
void InstallPromptsLog() { delete wxLog::SetActiveTarget(new PromptsLog); }
