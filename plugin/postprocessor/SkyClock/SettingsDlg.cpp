/*
 * Shows the settings in a grid and runs a reader of its own, so that the user can watch the
 * receiver's status lines. Values travel from the grid to the caller's settings block in ReadGrid,
 * and from there into a new reader, which copies them. Reader lines come back as posted events and
 * are added to the log box on the GUI thread. The reader is joined before the dialog ends.
 */
#include "SettingsDlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/textctrl.h>

#include "GridForm.h"
#include "MessageIds.h"
#include "TextFit.h"
#include "Utf8Text.h"

namespace skyclock {

SettingsDlg::SettingsDlg(wxWindow* parent, SkyClockSettings& settings, Clock& clock)
    : wxDialog(parent, wxID_ANY, "Trigger Settings", wxDefaultPosition, wxSize(600, 400),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxGetTranslation("Settings")),
      settings_(settings), clock_(clock)
{
    grid_ = new wxPropertyGrid(this, ID_GRID);
    grid_->Append(new wxPropertyCategory(wxGetTranslation("SkyClock Parameters"), "PROPTRIG"));
    wxPGChoices enable;
    // The choice values, not their positions, are what ReadGrid stores in settings_.enable.
    enable.Add("YES", 1);
    enable.Add("NO", 0);
    grid_->Append(new wxEnumProperty(wxGetTranslation("Enable GPS Time Syncronization"), "ENABLE", enable,
                                     settings_.enable));
    grid_->Append(new wxIntProperty(wxGetTranslation("COM Port"), "COMPORT", settings_.port));
    wxPGChoices rates;
    for (int rate : {2400, 4800, 9600, 19200, 38400, 57600, 115200}) rates.Add(wxString::Format("%d", rate), rate);
    grid_->Append(new wxEnumProperty(wxGetTranslation("BaudRate"), "BAUDRATE", rates, settings_.baudRate));
    grid_->Append(new wxIntProperty(wxGetTranslation("Syncronization Time (Min.)"), "SYNCROTIME", settings_.period));
    grid_->Append(new wxStringProperty(wxGetTranslation("Device"), "DEVICE", wxString::FromUTF8(settings_.device.c_str())));

    update_ = new wxButton(this, ID_UPDATE, "Update");
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    save_ = new wxButton(this, ID_SAVE_EXIT, "Save && Exit");
    UseGridAsForm(grid_, {update_, save_});
    log_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);

    Bind(wxEVT_BUTTON, &SettingsDlg::OnUpdate, this, ID_UPDATE);
    Bind(wxEVT_BUTTON, &SettingsDlg::OnSaveExit, this, ID_SAVE_EXIT);
    Bind(wxEVT_CLOSE_WINDOW, &SettingsDlg::OnClose, this);
    Bind(DORV_EVT_MESSAGE, &SettingsDlg::OnMessage, this, ID_GPS_MESSAGE);
    // Bound once the controls exist, because DoLayout uses their pointers without a null check.
    Bind(wxEVT_SIZE, &SettingsDlg::OnSize, this);
    CentreOnScreen();
    DoLayout();
    // Comes last, when log_ and the message binding are ready for the reader's first line.
    StartReader();
}

// The reader's sink holds a plain pointer to this dialog, so the thread must end before the window
// is taken down.
SettingsDlg::~SettingsDlg() { StopReader(); }

// The sink is called on the reader thread, where controls must not be touched, so it only posts
// the line to the dialog.
void SettingsDlg::StartReader()
{
    wxEvtHandler* self = this;
    reader_ = std::make_unique<DBThread>(
        [self](const std::string& line) { PostDorvMessage(self, ID_GPS_MESSAGE, wxString::FromUTF8(line.c_str())); },
        settings_, clock_);
    reader_->Start();
}

// Blocks the GUI thread until the reader has ended; does nothing when there is no reader.
void SettingsDlg::StopReader()
{
    if (reader_) {
        reader_->Stop();
        reader_.reset();
    }
}

void SettingsDlg::ReadGrid()
{
    // In range: the dialog accepted the grid before it is read.
    settings_.enable = static_cast<int>(GridIntValue(grid_, "ENABLE", 0));
    settings_.port = static_cast<int>(GridIntValue(grid_, "COMPORT", 0));
    settings_.baudRate = static_cast<int>(GridIntValue(grid_, "BAUDRATE", 0));
    settings_.period = static_cast<int>(GridIntValue(grid_, "SYNCROTIME", 0));
    settings_.device = ToUtf8(grid_->GetPropertyValueAsString("DEVICE"));
}

// Grid and buttons share the left half, the log takes the right. For a 600 by 400 client area half
// is 300: the buttons sit at y 357 and 379, and the log starts at x 305 with width 290.
void SettingsDlg::DoLayout()
{
    const wxSize client = GetClientSize();
    const int w = client.GetWidth(), h = client.GetHeight();
    const int half = w / 2;
    PlaceScrolled(grid_, wxRect(5, 5, half - 5, h - 44));
    update_->SetSize(5, h - 43, half - 5, 20);
    save_->SetSize(5, h - 21, half - 5, 20);
    PlaceScrolled(log_, wxRect(half + 5, 5, half - 10, h - 10));
}

void SettingsDlg::OnSize(wxSizeEvent& event)
{
    DoLayout();
    Refresh();
    event.Skip();
}

// A reader keeps the settings it was made with, so new values need a new one. The old one is
// stopped first to give up the port. The caller's block changes here already, before any save.
void SettingsDlg::OnUpdate(wxCommandEvent&)
{
    ReadGrid();
    StopReader();
    StartReader();
}

// The result 1 is what ShowSettings reports to its caller as saved.
void SettingsDlg::OnSaveExit(wxCommandEvent&)
{
    ReadGrid();
    StopReader();
    EndModal(1);
}

void SettingsDlg::OnClose(wxCloseEvent& event)
{
    wxMessageDialog ask(this, "Save parameters?", "Warning", wxYES_NO);
    const bool save = ask.ShowModal() == wxID_YES;
    // The grid is checked only after a yes; with a no, a bad value does not keep the dialog open.
    if (save && !AcceptGridForm(grid_)) {
        // The refused value stays in its row, the dialog stays open.
        if (event.CanVeto()) event.Veto();
        return;
    }
    if (save) ReadGrid();
    StopReader();
    // EndModal is valid only while the dialog runs modally; otherwise it is just hidden.
    if (IsModal())
        EndModal(save ? 1 : 0);
    else
        Hide();
}

void SettingsDlg::OnMessage(wxThreadEvent& event) { log_->AppendText(event.GetString() + "\n"); }

} // namespace skyclock
