#pragma once
// The trigger's own settings dialog: pick a lane of the project, sample its camera live,
// draw or remove the detection area, watch the motion measurement (and the lamps), edit
// the trigger's parameters in a grid, apply them to the running trigger or save and exit.
// It works on the record of the instance that opened it. The grid, what its changes do,
// the pin-state answer and the view's colours are the plug-in's own (SettingsHooks).
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <wx/dialog.h>

#include "ProjectDescription.h"
#include "TriggerRecord.h"
#include "ViewFrame.h"
#include "platform/Tick.h"

class BoardPlugin;
class CameraPlugin;
class wxButton;
class wxChoice;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxThreadEvent;

namespace trigger {

class GrabThread;

// One camera of the project description, with the dialog's own instance of its plug-in.
struct CameraEntry {
    wxString name;
    wxString settings;
    CameraPlugin* camera = nullptr;       // owned by the dialog
    int sampling = 0;
    int paused = 0;
    std::unique_ptr<GrabThread> thread;   // while sampling
    DescribedLane lane;                   // the lane being sampled: its box
    CameraEntry();
    ~CameraEntry();
    CameraEntry(CameraEntry&&) noexcept;
    CameraEntry& operator=(CameraEntry&&) noexcept;
};

// One board of the project description, started by the dialog only to list its pins.
struct BoardEntry {
    wxString name;
    wxString type;
    BoardPlugin* board = nullptr;   // owned by the dialog
};

using LaneEntry = DescribedLane;

// What a trigger plug-in brings to the dialog.
class SettingsHooks {
public:
    virtual ~SettingsHooks() = default;
    // Fills the grid with the record's current values.
    virtual void BuildGrid(wxPropertyGrid& grid, const std::vector<BoardEntry>& boards) = 0;
    // Reads the grid into the running record and makes the drawn area the saved one.
    virtual void Apply(wxPropertyGrid& grid) = 0;
    // A property changed; nothing reaches the record before Apply.
    virtual void GridChanged(wxPropertyGridEvent& event, wxPropertyGrid& grid, const std::vector<BoardEntry>& boards);
    // The host's pin-state answer.
    virtual void PinAnswer(const wxString& pinStates, ViewFrame& view);
    // The measurement on a sampled crop, with the record's image lock held.
    virtual void Measure(const cv::Mat& crop) = 0;
    virtual ViewStyle Style() = 0;
};

class SettingsDlg : public wxDialog {
public:
    enum {
        ID_LANE = 6001,
        ID_START = 6002,
        ID_STOP = 6003,
        ID_UPDATE = 6004,
        ID_REMOVE_AREA = 6006,
        ID_GRID = 6007,
        ID_SAVE_EXIT = 6008,
        ID_PAUSE = 6011
    };

    SettingsDlg(wxWindow* parent, const wxString& projectDescription, TriggerRecord& record, SettingsHooks& hooks,
                Clock& clock = Clock::System());
    ~SettingsDlg() override;

    ViewFrame* view() const { return view_; }
    wxPropertyGrid* grid() const { return grid_; }

private:
    void ReadCameras(const wxString& description);
    void ReadLanes(const wxString& description);
    void ReadBoards(const wxString& description);
    void StartSampling(CameraEntry& entry);
    void StopSampling(CameraEntry& entry);
    void StopAllSampling();
    // Stops sampling and lets go of every camera and board instance.
    void ReleaseDevices();
    void SetButtons(bool sampling);
    void DoLayout();

    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMessage(wxThreadEvent& event);
    void OnGridChanged(wxPropertyGridEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    TriggerRecord& record_;
    SettingsHooks& hooks_;
    Clock& clock_;
    ViewFrame* view_ = nullptr;
    ViewFrame* hiddenView_ = nullptr;   // only handed to the camera plug-ins
    std::vector<CameraEntry> cameras_;
    std::vector<LaneEntry> lanes_;
    std::vector<BoardEntry> boards_;
    wxChoice* laneChoice_ = nullptr;
    int choiceHeight_ = 20;   // the lane choice's row: what its text needs, at least 20
    wxButton* start_ = nullptr;
    wxButton* stop_ = nullptr;
    wxButton* pause_ = nullptr;
    wxPropertyGrid* grid_ = nullptr;
    wxButton* update_ = nullptr;
    wxButton* removeArea_ = nullptr;
    wxButton* saveExit_ = nullptr;
    bool ended_ = false;
};

}  // namespace trigger
