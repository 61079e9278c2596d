#pragma once
// The post-processor pane: an empty panel for now apart from answering pin-state requests; the
// main window already calls what it will offer, and these calls change nothing yet.
#include <wx/panel.h>
#include "PinStateHost.h"

class ProcessorDlg : public wxPanel {
public:
    ProcessorDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxString& name = "ProcessorDlg")
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
        // Its items' own settings dialogs ask it for the boards' pin states.
        ServePinStateRequests(this);
    }

    int RefreshList() { return 0; }
    bool HasPropertyGrid() const { return false; }
    void DestroyPropertyGrid() {}
    int BuildPropertyGrid() { return 0; }
    int ApplyTransitSettings(const wxString& /*integratorName*/, const wxString& /*direction*/, const wxString& /*checkWhitelist*/,
                             const wxString& /*checkBlacklist*/, const wxString& /*whitelistTolerance*/,
                             const wxString& /*blacklistTolerance*/)
    {
        return 0;
    }
};
