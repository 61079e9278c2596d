#pragma once
// The designer's main window: start-up and close of the program, the menu bar and its
// command frame, the ten panes and their saved layout, and the messages that worker threads
// and panes queue to it. Everything here runs on the GUI thread.
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/timer.h>

class BoardDlg;
class CameraDlg;
class CheckDBThread;
class Clock;
class GestioneLane;
class IntegratorDlg;
class LaneDlg;
class LaneLPRResult;
class LPRList;
class ProcessorDlg;
class ShellHooks;
class TriggerDlg;
class ViewFrame;
class Viewer;
class wxThreadEvent;

// Menu ids.
enum {
    ID_MENU_ADD_ROI = 6009,
    ID_MENU_ROI_SETTINGS = 6010,
    ID_MENU_BOARDS = 6011,
    ID_MENU_TRIGGERS = 6012,
    ID_MENU_VIDEO_SOURCES = 6013,
    ID_MENU_VIDEO_VIEW = 6014,
    ID_MENU_LPR_OUTPUT = 6015,
    ID_MENU_LANES = 6016,
    ID_MENU_LOAD_PROJECT = 6017,
    ID_MENU_SAVE_PROJECT = 6018,
    ID_MENU_IMPORT_PROJECT = 6019,
    ID_MENU_EXPORT_PROJECT = 6020,
    ID_MENU_NEW_PROJECT = 6021,
    ID_MENU_CLOSE_PROJECT = 6022,
    ID_MENU_MODIFY_PROJECT = 6023,
    ID_MENU_POST_PROCESSORS = 6026,
    ID_MENU_LOGIN_PARAMETERS = 6027,
    ID_MENU_BLOCK_WINDOW = 6028,
    ID_MENU_EXIT = 6029,
    ID_MENU_DOWNLOAD_PROJECT = 6030,
    ID_MENU_UPLOAD_PROJECT = 6031,
    ID_MENU_TEMPLATES = 6032,
    ID_ACCESS_TIMER = 6108,
};

// What the main window works with; null members take the program's own. Questions go
// through Prompts().
struct MyFrameServices {
    ShellHooks* hooks = nullptr;         // empty steps
    Clock* clock = nullptr;              // Clock::System()
    std::function<void()> endProcess;    // _exit(0)
};

class MyFrame : public wxFrame {
public:
    // Runs the whole start-up; does not show the window (the application does).
    explicit MyFrame(int startMode, const MyFrameServices& services = MyFrameServices());
    ~MyFrame() override;

    static const char* const kBaseTitle;

    int StartupMode = 0;
    int loginRefused = 0;
    bool runtimeServiceFound = false;
    wxString startFolder;

    wxAuiManager aui;
    wxString defaultPerspective;   // the panes as first placed: what a layout without panes gets
    wxMenu* fileMenu = nullptr;
    wxMenu* deviceMenu = nullptr;
    wxMenu* roiMenu = nullptr;
    wxMenu* templatesMenu = nullptr;

    ViewFrame* viewFrame = nullptr;
    LPRList* lprList = nullptr;
    LaneDlg* laneDlg = nullptr;
    BoardDlg* boardDlg = nullptr;
    TriggerDlg* triggerDlg = nullptr;
    CameraDlg* cameraDlg = nullptr;
    GestioneLane* gestioneLane = nullptr;
    LaneLPRResult* laneResult = nullptr;
    IntegratorDlg* integratorDlg = nullptr;
    ProcessorDlg* processorDlg = nullptr;
    Viewer* viewer = nullptr;

    wxTimer* accessTimer = nullptr;
    wxTimer* closeTimer = nullptr;
    CheckDBThread* checkDBThread = nullptr;
    bool rtspServerStarted = false;
    // Feeds the stream named "testStream" (served only when a lane or camera bears that name).
    wxTimer testStreamTimer;
    int testStreamColumn = 0;
    std::vector<std::uint8_t> testStreamPicture;
    std::uint32_t viewRefreshTick = 0;
    std::uint32_t resultRefreshTick = 0;

    void OpenDebugConsole();
    void LoadPluginLists();
    void CreateMenuBar();
    void CreatePanes();
    // Each side pane at least as large as its texts need under the system font.
    void GivePanesTheirTextRoom();
    // "<folder>/layout.ini": 0 when written or applied, -1 otherwise.
    int SavePerspective(const wxString& folder);
    int LoadPerspective(const wxString& folder);
    int RefreshPanes();
    void DisablePanes();
    void EnablePanes();
    // The menus of the no-project state: only File, with New, Load, Download, Login
    // Parameters, Block Window and Exit.
    void SetNoProjectMenus();

    ShellHooks& hooks() { return *hooks_; }
    // The pane of a menu's pane command (null for other ids).
    wxWindow* PaneWindowOfMenu(int id);

private:
    void OnClose(wxCloseEvent& event);
    void OnCloseTimer(wxTimerEvent& event);
    void OnAccessTimer(wxTimerEvent& event);
    void OnTestStreamTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);

    void OnMenuCommand(wxCommandEvent& event);
    void RunMenuCommand(wxCommandEvent& event);
    void RuntimeAddressPrompt(int mode);
    void OnTogglePane(wxCommandEvent& event);
    void OnAddRoi(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);

    void BindMessages();
    void OnLprResult(wxThreadEvent& event);
    void OnNewFrame(wxThreadEvent& event);
    void OnListsChanged(wxThreadEvent& event);
    void OnIntegratorsChanged(wxThreadEvent& event);
    void OnSamplingChanged(wxThreadEvent& event);
    void OnDbStatus(wxThreadEvent& event);
    void OnProcessorsChanged(wxThreadEvent& event);
    void OnTriggersChanged(wxThreadEvent& event);
    void OnConfigChanged(wxThreadEvent& event);
    void OnCameraListChanged(wxThreadEvent& event);
    void OnRuntimeLinkResult(wxThreadEvent& event);
    void OnRoiUpdate(wxCommandEvent& event);
    void OnRoiRepaint(wxCommandEvent& event);
    void OnRoiChanged(wxCommandEvent& event);
    void OnLaneUpdate(wxCommandEvent& event);
    void OnWBListUpdate(wxCommandEvent& event);

    ShellHooks* hooks_;
    Clock* clock_;
    std::function<void()> endProcess_;
    bool closing_ = false;
};
