#pragma once
// The settings dialog: the four settings (and the device) in a property grid, edited in
// place on the processor's block, with a test reader whose status lines fill a log box.
#include <memory>

#include <wx/dialog.h>

#include "DBThread.h"
#include "SkyClockSettings.h"

class wxButton;
class wxPropertyGrid;
class wxTextCtrl;
class wxThreadEvent;

namespace skyclock {

enum { ID_GPS_MESSAGE = 25999 };

class SettingsDlg : public wxDialog {
public:
    enum { ID_UPDATE = 6004, ID_GRID = 6007, ID_SAVE_EXIT = 6008 };

    SettingsDlg(wxWindow* parent, SkyClockSettings& settings, Clock& clock = Clock::System());
    ~SettingsDlg() override;

    wxPropertyGrid* Grid() const { return grid_; }
    wxTextCtrl* LogBox() const { return log_; }
    bool ReaderRunning() const { return reader_ != nullptr; }

private:
    void StartReader();
    void StopReader();
    void ReadGrid();
    void DoLayout();
    void OnUpdate(wxCommandEvent&);
    void OnSaveExit(wxCommandEvent&);
    void OnClose(wxCloseEvent&);
    void OnMessage(wxThreadEvent& event);
    void OnSize(wxSizeEvent& event);

    SkyClockSettings& settings_;
    Clock& clock_;
    wxButton* save_ = nullptr;
    wxPropertyGrid* grid_ = nullptr;
    wxButton* update_ = nullptr;
    wxTextCtrl* log_ = nullptr;
    std::unique_ptr<DBThread> reader_;
};

} // namespace skyclock
