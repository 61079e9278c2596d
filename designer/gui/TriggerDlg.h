#pragma once
// The trigger pane: an empty panel for now apart from answering pin-state requests; the
// main window already calls what it will offer, and these calls change nothing yet.
#include <wx/panel.h>
#include "PinStateHost.h"

class TriggerDlg : public wxPanel {
public:
    TriggerDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, const wxString& name = "TriggerDlg")
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
        // Its items' own settings dialogs ask it for the boards' pin states.
        ServePinStateRequests(this);
    }

    int FillTypeChoices() { return 0; }
    int RefreshList() { return 0; }
};
