#pragma once
// The own settings dialog of the fakes in own-dialog mode: what their ShowSettings runs.
#include <string>
#include <wx/string.h>

class wxWindow;

// Journals "ShowSettings" with the project text, then, when the kind is scripted to ask for
// pin states, runs a real modal dialog on parent that asks it for them: each answer is
// journalled as "PinStates" with its text; the dialog asks again until it has its answers
// and then ends. Returns the kind's scripted result (0 when not in own-dialog mode).
int RunFakeSettingsDialog(const std::string& kind, int instance, wxWindow* parent, const wxString& project);
