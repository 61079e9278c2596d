#pragma once
// The integrator pane ("Lanes" to the user): lists the project's integrators, adds one with
// its plug-in, changes an integrator's name and settings, removes one. Every change halts
// the project first and resumes it after; a rename carries over to the lanes and
// post-processors that name the integrator, and a modification hands its list settings to
// the post-processor pane. Answers pin-state requests of an integrator's own dialog.
#include <cstdint>
#include <wx/panel.h>
#include "PaneLayout.h"
#include "PinStateHost.h"

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;
class ParametriScheda;
class WBListSettings;
struct Integrator;

class IntegratorDlg : public wxPanel {
public:
    enum { ID_GRID = 6076, ID_LIST = 6084, ID_ADD = 6048, ID_MODIFY = 6049, ID_REMOVE = 6050 };

    IntegratorDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, const wxString& name = "IntegratorDlg");

    wxPropertyGrid* grid = nullptr;
    wxListCtrl* list = nullptr;
    wxButton* addButton = nullptr;
    wxButton* modifyButton = nullptr;
    wxButton* removeButton = nullptr;
    std::int32_t selectedId = -1;

    int RefreshList();
    int FillTypeChoices();
    void NotifyIntegratorsChanged();

    // "Attended" (1), "Unattended" (0), "UNDEFINED" for any other stored mode.
    static wxString ModeText(std::int32_t mode);
    // The settings text an integrator keeps: the answer or state, then its name tag.
    static wxString TaggedSettings(const wxString& settings, const wxString& name);
    // The list settings that a modification hands on, as the generic dialog shows them.
    static WBListSettings* ReadListSettings(ParametriScheda& dlg, const wxString& integratorName);

    using Rects = ItemPaneRects;
    static Rects LayoutRects(int width, int height);

private:
    void BuildPropertyGrid();
    void ApplyLayout();
    void ModifyOwnDialog(Integrator& integrator);
    // False when the dialog ended without "Update".
    bool ModifyGeneric(Integrator& integrator);

    void OnSize(wxSizeEvent& event);
    void OnAddIntegrator(wxCommandEvent& event);
    void OnModifyIntegrator(wxCommandEvent& event);
    void OnRemoveIntegrator(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
};
