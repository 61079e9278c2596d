// The menu bar, the frame around every command and the pane commands of the main window.
#include <wx/menu.h>

#include "BoardDlg.h"
#include "CameraDlg.h"
#include "AddLaneDlg.h"
#include "GestioneLane.h"
#include "IntegratorDlg.h"
#include "LaneLPRResult.h"
#include "MyFrame.h"
#include "ProcessorDlg.h"
#include "Project.h"
#include "ShellHooks.h"
#include "TriggerDlg.h"
#include "UiPrompts.h"
#include "ViewFrame.h"

namespace {
// Counted anew from the end of each command, not from its start.
const int kAccessTimerMs = 60000;

// One menu row. With check set the item can carry a tick, which OnMenuOpen keeps in step with its
// pane.
struct Item {
    int id;
    const char* label;
    const char* help;
    bool check;
};

// Rows appear in this order. Each id must also be in kCommandIds, or the item shows but has no
// handler bound to it.
const Item kFileItems[] = {
    {ID_MENU_NEW_PROJECT, "&N&ew Project", "New Project", false},
    {ID_MENU_LOAD_PROJECT, "L&oad Project", "Load Project", false},
    {ID_MENU_SAVE_PROJECT, "S&ave Project", "Save Project", false},
    {ID_MENU_DOWNLOAD_PROJECT, "Download Project", "Download Project", false},
    {ID_MENU_UPLOAD_PROJECT, "Upload Project", "Upload Project", false},
    {ID_MENU_LOGIN_PARAMETERS, "Login Parameters", "Login Parameters", false},
    {ID_MENU_BLOCK_WINDOW, "Block Window", "Block Window", false},
    {ID_MENU_IMPORT_PROJECT, "I&mport Project", "Import Project", false},
    {ID_MENU_EXPORT_PROJECT, "E&xport Project", "Export Project", false},
    {ID_MENU_MODIFY_PROJECT, "&Modify Project", "Modify Project", false},
    {ID_MENU_CLOSE_PROJECT, "&Close Project", "Close Project", false},
    {ID_MENU_EXIT, "E&xit", "Stop the program", false},
};
// Each row toggles a pane, so its id belongs in kPaneIds and check stays true.
const Item kDeviceItems[] = {
    {ID_MENU_VIDEO_SOURCES, "Video Sources", "Video Sources Management", true},
    {ID_MENU_VIDEO_VIEW, "Video Source View", "Video Source View", true},
    {ID_MENU_BOARDS, "Boards", "Boards Management", true},
    {ID_MENU_TRIGGERS, "Triggers", "Triggers Management", true},
    {ID_MENU_LANES, "Lanes", "Gates Management", true},
    {ID_MENU_POST_PROCESSORS, "Post Processors", "Post Processors Management", true},
};
// Add ROI is a plain command with a handler of its own; the other two toggle panes.
const Item kRoiItems[] = {
    {ID_MENU_ADD_ROI, "Add ROI", "Manage ROI insertion/deletion", false},
    {ID_MENU_ROI_SETTINGS, "ROI Settings", "Manage program plugins and LPR settings", true},
    {ID_MENU_LPR_OUTPUT, "LPR Output", "Show LPR Result", true},
};
const Item kTemplateItems[] = {
    {ID_MENU_TEMPLATES, "Templates management", "Templates management", false},
};

// These ids share OnMenuCommand and with it the pause of the access timer.
const int kCommandIds[] = {ID_MENU_LOAD_PROJECT,    ID_MENU_SAVE_PROJECT,     ID_MENU_IMPORT_PROJECT,
                           ID_MENU_EXPORT_PROJECT,  ID_MENU_NEW_PROJECT,      ID_MENU_CLOSE_PROJECT,
                           ID_MENU_MODIFY_PROJECT,  ID_MENU_LOGIN_PARAMETERS, ID_MENU_BLOCK_WINDOW,
                           ID_MENU_EXIT,            ID_MENU_DOWNLOAD_PROJECT, ID_MENU_UPLOAD_PROJECT,
                           ID_MENU_TEMPLATES};
// CreateMenuBar binds these and OnMenuOpen ticks them. An id added here needs a check item, since
// wxWidgets refuses to tick a plain one, and a case in PaneWindowOfMenu.
const int kPaneIds[] = {ID_MENU_ROI_SETTINGS, ID_MENU_BOARDS, ID_MENU_TRIGGERS,     ID_MENU_VIDEO_SOURCES,
                        ID_MENU_VIDEO_VIEW,   ID_MENU_LPR_OUTPUT, ID_MENU_LANES, ID_MENU_POST_PROCESSORS};

// N is deduced from the table, so rows can be added without keeping a count. The menu belongs to
// the caller until a menu bar takes it.
template <size_t N>
wxMenu* BuildMenu(const Item (&items)[N])
{
    auto* menu = new wxMenu;
    for (const Item& i : items) menu->Append(i.id, i.label, i.help, i.check ? wxITEM_CHECK : wxITEM_NORMAL);
    return menu;
}
}

// The bar takes ownership of the menus and the frame that of the bar; the member pointers only
// refer to them and must not be deleted.
void MyFrame::CreateMenuBar()
{
    fileMenu = BuildMenu(kFileItems);
    deviceMenu = BuildMenu(kDeviceItems);
    roiMenu = BuildMenu(kRoiItems);
    templatesMenu = BuildMenu(kTemplateItems);
    auto* bar = new wxMenuBar;
    // File has to stay first, because SetNoProjectMenus addresses it as position 0.
    bar->Append(fileMenu, "&File");
    bar->Append(deviceMenu, "&Device Settings");
    bar->Append(roiMenu, "ROIs");
    bar->Append(templatesMenu, "Templates");
    SetMenuBar(bar);

    for (int id : kCommandIds) Bind(wxEVT_MENU, &MyFrame::OnMenuCommand, this, id);
    for (int id : kPaneIds) Bind(wxEVT_MENU, &MyFrame::OnTogglePane, this, id);
    Bind(wxEVT_MENU, &MyFrame::OnAddRoi, this, ID_MENU_ADD_ROI);
    // Bound without an id, so it runs for whichever menu opens.
    Bind(wxEVT_MENU_OPEN, &MyFrame::OnMenuOpen, this);
}

// Needs the bar from CreateMenuBar. Exit, Login Parameters and Block Window are not touched and
// keep the state they had.
void MyFrame::SetNoProjectMenus()
{
    wxMenuBar* bar = GetMenuBar();
    for (int id : {ID_MENU_NEW_PROJECT, ID_MENU_LOAD_PROJECT, ID_MENU_DOWNLOAD_PROJECT}) bar->Enable(id, true);
    for (int id : {ID_MENU_CLOSE_PROJECT, ID_MENU_UPLOAD_PROJECT, ID_MENU_EXPORT_PROJECT, ID_MENU_IMPORT_PROJECT,
                   ID_MENU_MODIFY_PROJECT, ID_MENU_SAVE_PROJECT})
        bar->Enable(id, false);
    bar->EnableTop(0, true);
    // Positions 1 to 3 are Device Settings, ROIs and Templates; a menu appended later is switched
    // off as well.
    for (size_t i = 1; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, false);
}

// Wraps a command between stopping and restarting the timer, so the idle minute starts over when
// the command ends: after one that took 50 seconds, a full 60 still follow.
void MyFrame::OnMenuCommand(wxCommandEvent& event)
{
    TheProject.TouchActivity();
    // The access lock must not ask for the login while a command runs.
    if (accessTimer) accessTimer->Stop();
    RunMenuCommand(event);
    // Every ending restarts it, unless the close sequence already took it down.
    if (accessTimer) accessTimer->Start(kAccessTimerMs);
}

// Exit and the two transfers are handled here; the other command ids go on to hooks_.
void MyFrame::RunMenuCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_MENU_EXIT:
        // The false lets a close handler veto, so the window may still be open when this returns.
        Close(false);
        event.Skip();
        break;
    case ID_MENU_DOWNLOAD_PROJECT: RuntimeAddressPrompt(0); break;
    case ID_MENU_UPLOAD_PROJECT: RuntimeAddressPrompt(1); break;
    default: hooks_->RunCommand(*this, event.GetId()); break;
    }
}

// Mode 0 downloads and mode 1 uploads. Cancelling leaves the stored address as it was and starts
// no transfer. The prompt opens with the loopback address each time, not with the last entry.
void MyFrame::RuntimeAddressPrompt(int mode)
{
    wxString address = "127.0.0.1";
    if (!Prompts().EnterText("Runtime IP", "Runtime IP", "127.0.0.1", this, address)) return;
    TheProject.runtimeAddress = address;
    hooks_->StartTransfer(*this, mode, address);
}

// The one map from menu id to pane, shared by the toggle and the ticks so that they cannot
// disagree. Mind the names: Lanes leads to integratorDlg, Video Sources to cameraDlg and ROI
// Settings to gestioneLane. Other ids give nullptr.
wxWindow* MyFrame::PaneWindowOfMenu(int id)
{
    switch (id) {
    case ID_MENU_ROI_SETTINGS: return gestioneLane;
    case ID_MENU_BOARDS: return boardDlg;
    case ID_MENU_TRIGGERS: return triggerDlg;
    case ID_MENU_VIDEO_SOURCES: return cameraDlg;
    case ID_MENU_VIDEO_VIEW: return viewFrame;
    case ID_MENU_LPR_OUTPUT: return laneResult;
    case ID_MENU_LANES: return integratorDlg;
    case ID_MENU_POST_PROCESSORS: return processorDlg;
    default: return nullptr;
    }
}

// Decides by the pane's real state and not by the item's tick, so a pane closed with its own
// button comes back on the first click.
void MyFrame::OnTogglePane(wxCommandEvent& event)
{
    wxWindow* window = PaneWindowOfMenu(event.GetId());
    if (!window) return;
    wxAuiPaneInfo& pane = aui.GetPane(window);
    // For a window it does not manage, GetPane returns a reference to an empty record; IsOk()
    // tells that apart.
    if (!pane.IsOk()) return;
    pane.Show(!pane.IsShown());
    aui.Update();
}

void MyFrame::OnAddRoi(wxCommandEvent&) { hooks_->AddRoi(*this); }

// Reached from OnAddRoi through hooks_; the dialog gets the frame as its argument.
void ShellHooks::AddRoi(MyFrame& frame) { RunAddLaneDialog(&frame); }

// Ticks are worked out whenever a menu opens, because a pane can also vanish through its close
// button or a loaded layout, which pass by OnTogglePane.
void MyFrame::OnMenuOpen(wxMenuEvent& event)
{
    wxMenuBar* bar = GetMenuBar();
    for (int id : kPaneIds) {
        wxWindow* window = PaneWindowOfMenu(id);
        if (!window) continue;
        const wxAuiPaneInfo& pane = aui.GetPane(window);
        bar->Check(id, pane.IsOk() && pane.IsShown());
    }
    event.Skip();
}
