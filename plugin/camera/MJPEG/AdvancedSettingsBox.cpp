/*
 * Tells the user in a message box that advanced settings are missing.
 */
#include "AdvancedSettingsBox.h"

#include <wx/msgdlg.h>

void ShowAdvancedSettingsUnavailable()
{
    wxMessageBox("Advanced settings not available", wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}
