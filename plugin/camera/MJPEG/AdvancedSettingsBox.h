#pragma once
// The message box camera plug-ins show for their (absent) advanced settings. Kept apart:
// it is the only piece that needs the GUI toolkit.
void ShowAdvancedSettingsUnavailable();
