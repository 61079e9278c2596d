#pragma once
// The post-processor pane: lists the project's post-processors, adds one bound to a
// reference integrator, changes a post-processor's name and settings, removes one, and
// carries an integrator's list settings over to the post-processors bound to it. Every
// change halts the project first and resumes it after. Answers pin-state requests of a
// post-processor's own settings dialog.
#include <cstdint>
#include <wx/panel.h>
#include "PaneLayout.h"
#include "PinStateHost.h"

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;
struct PostProcessor;

class ProcessorDlg : public wxPanel {
public:
    enum { ID_GRID = 6079, ID_LIST = 6084, ID_ADD = 6048, ID_MODIFY = 6049, ID_REMOVE = 6050 };

    ProcessorDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxString& name = "ProcessorDlg");

    wxPropertyGrid* grid = nullptr;   // rebuilt whenever the integrators change
    wxListCtrl* list = nullptr;
    wxButton* addButton = nullptr;
    wxButton* modifyButton = nullptr;
    wxButton* removeButton = nullptr;
    std::int32_t selectedId = -1;

    int RefreshList();
    bool HasPropertyGrid() const { return grid != nullptr; }
    void DestroyPropertyGrid();
    // A new grid replaces the old one: "Reference Lane" offers the integrators as they are.
    int BuildPropertyGrid();
    // Sets the five list settings rows of every post-processor bound to integratorName that
    // has them and restarts it with the new answer. Empty values leave their row as it is;
    // post-processors with their own dialog keep their state.
    int ApplyTransitSettings(const wxString& integratorName, const wxString& direction, const wxString& checkWhitelist,
                             const wxString& checkBlacklist, const wxString& whitelistTolerance,
                             const wxString& blacklistTolerance);
    void NotifyProcessorsChanged();

    using Rects = ItemPaneRects;
    static Rects LayoutRects(int width, int height);

private:
    void ApplyLayout();
    PostProcessor* FindSelected();
    void AddRecord(const PostProcessor& record);

    void OnSize(wxSizeEvent& event);
    void OnAddProcessor(wxCommandEvent& event);
    void OnModifyProcessor(wxCommandEvent& event);
    void OnRemoveProcessor(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
};
