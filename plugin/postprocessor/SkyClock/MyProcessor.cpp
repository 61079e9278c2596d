/*
 * Drives one DBThread from the plugin calls: Start replaces the reader, Stop joins and frees it,
 * and the settings calls turn settings_ into text and back. The background reader gets an empty
 * sink, so its status lines go nowhere.
 */
#include "MyProcessor.h"

#include <cstdio>

#include "SettingsDlg.h"
#include "Utf8Text.h"

namespace skyclock {

MyProcessor::MyProcessor(Clock& clock) : clock_(clock) {}

MyProcessor::~MyProcessor() { Stop(wxString(), 0); }

int MyProcessor::Start(PluginStartArgs)
{
    printf("GPS START\n");
    fflush(stdout);
    if (worker_) worker_->Stop();
    worker_ = std::make_unique<DBThread>(StatusSink(), settings_, clock_);
    worker_->Start();
    return 0;
}

int MyProcessor::Stop(wxString, int)
{
    if (worker_) {
        worker_->Stop();
        worker_.reset();
    }
    return 0;
}

wxString MyProcessor::GetSettings(int)
{
    const wxString text = WriteSettings(settings_);
    printf("GPS GETPAR:%s\n", ToUtf8(text).c_str());
    fflush(stdout);
    return text;
}

// Returns 1 when the text was the reset command, with settings_ already at the defaults. A running
// reader keeps its own copy, so new values take effect at the next Start.
int MyProcessor::SetSettings(wxString text)
{
    if (ReadSettings(text, settings_)) return 1;
    printf("GPS SETPARS %s\n", ToUtf8(text).c_str());
    fflush(stdout);
    return 0;
}

int MyProcessor::ShowSettings(wxWindow* parent, wxString)
{
    // The dialog's own reader needs the line, which is opened without sharing.
    Stop(wxString(), 0);
    SettingsDlg dlg(parent, settings_, clock_);
    return dlg.ShowModal() == 1 ? 1 : 0;
}

} // namespace skyclock
