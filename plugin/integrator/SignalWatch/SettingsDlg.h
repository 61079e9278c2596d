#pragma once
// The red-light integrator's own settings dialog: samples a project lane's camera with the
// plug-in's own reader and tracker, shows the live preview on which the stop line is drawn,
// shows the light pins, and edits every setting in a property grid. It works on the
// plug-in's tracker directly; its result is only whether the settings were accepted.
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>

#include "BoardPlugin.h"
#include "CameraEntry.h"
#include "CameraPluginManager.h"
#include "PluginBoardManager.h"
#include "PluginLPRManager.h"
#include "ProjectDescription.h"

class wxButton;
class wxChoice;
class wxThreadEvent;

namespace signalwatch {

class TransitTracker;
class ViewFrame;
struct SignalSettings;

// Shown on the traffic-light settings of the grid.
extern const char kPhaseGateNote[];

// A project lane as the dialog samples it.
using LaneEntry = DescribedLane;

struct BoardEntry {
    wxString name;
    std::unique_ptr<BoardPlugin> board;
};

class SettingsDlg : public wxDialog {
public:
    enum {
        ID_LANE_CHOICE = 6001,
        ID_START_SAMPLING = 6002,
        ID_STOP_SAMPLING = 6003,
        ID_UPDATE = 6004,
        ID_RESET_WIRES = 6006,
        ID_PROPERTY_GRID = 6007,
        ID_SAVE_EXIT = 6008,
        ID_LPR_CHOICE = 6010,
        ID_PAUSE_SAMPLING = 6011
    };

    // programFolder: the program tree whose "plugin/<kind>/" folders hold the camera, board
    // and plate reader plug-ins the dialog may load.
    SettingsDlg(wxWindow* parent, const wxString& projectText, TransitTracker* tracker, const wxString& programFolder);
    ~SettingsDlg() override;

    // Ends every sampling and lets go of every camera and board instance.
    void CloseDevices();

    // For tests and the host's checks.
    ViewFrame* Preview() const { return preview; }
    ViewFrame* HiddenViewer() const { return viewer; }
    wxPropertyGrid* Grid() const { return grid; }
    const std::vector<std::unique_ptr<CameraEntry>>& Cameras() const { return cameras; }
    const std::vector<LaneEntry>& Lanes() const { return lanes; }
    const std::vector<BoardEntry>& Boards() const { return boards; }
    bool AnyGrabThread() const;
    int ChoiceHeight() const { return choiceHeight; }

    void ReadCameras(wxString projectText);
    void ReadLanes(wxString projectText);
    void ReadBoards(wxString projectText);

private:
    void CreateGrid();
    void AppendBoardChoice(const char* label, const char* name, const wxString& configured);
    void AppendPinChoice(const char* label, const char* name, const wxString& board, int configured);
    wxPGChoices PinChoices(const wxString& board, const char* pinProperty) const;
    BoardPlugin* FindBoard(const wxString& name) const;
    // Reads the grid into the tracker (without the alive board and pin unless withAlive),
    // then saves the working stop line.
    void ApplyGrid(bool withAlive);
    int EnumValue(const char* name) const;
    void SetSamplingButtons(bool sampling);
    void DoLayout();

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPropertyChanged(wxPropertyGridEvent& event);
    void OnPreviewUpdate(wxThreadEvent& event);
    void OnPinStates(wxThreadEvent& event);
    void OnButton(wxCommandEvent& event);
    void StartSampling();
    void StopSampling();
    void TogglePause();

    TransitTracker* tracker;
    wxChoice* laneChoice = nullptr;
    wxChoice* lprChoice = nullptr;
    wxButton* startButton = nullptr;
    wxButton* stopButton = nullptr;
    wxButton* pauseButton = nullptr;
    wxButton* updateButton = nullptr;
    wxButton* resetButton = nullptr;
    wxButton* saveButton = nullptr;
    wxPropertyGrid* grid = nullptr;
    ViewFrame* preview = nullptr;
    ViewFrame* viewer = nullptr;   // hidden: only the window handed to a started camera

    CameraPluginManager cameraLoader;
    PluginBoardManager boardLoader;
    PluginLPRManager lprLoader;
    std::vector<std::unique_ptr<CameraEntry>> cameras;
    std::vector<LaneEntry> lanes;
    std::vector<BoardEntry> boards;
    // Enumerations whose setting matches none of their choices show no label and keep
    // that value, until the user picks one.
    std::map<wxString, int> unlisted;
    // What the lane and reader choices need to show their text.
    int choiceHeight = 20;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace signalwatch
