// The settings dialog under Xvfb, driven by events while it is modal; the close question
// is answered through wx's modal dialog hook. Readers run on pseudo-terminals and a
// recording clock setter, with a manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "SettingsDlg.h"
#include "SkyClockTestSupport.h"
#include "ToolkitLayout.h"
#include "UserInput.h"
#include "platform/ProcessRunner.h"
#include "platform/SerialPort.h"

using namespace skyclock;
using namespace skytest;

namespace {

std::vector<std::string> assertions;

// Runs the dialog modally while a timer plays the steps in order; each step returns true
// when it is done. A run that does not finish in a minute ends the dialog with -1.
int RunModal(SettingsDlg& dlg, std::vector<std::function<bool()>> steps)
{
    size_t next = 0;
    const wxLongLong deadline = wxGetLocalTimeMillis() + 60000;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wxGetLocalTimeMillis() > deadline) {
            ADD_FAILURE() << "step " << next << " never finished";
            timer.Stop();
            dlg.EndModal(-1);
            return;
        }
        if (next < steps.size() && steps[next]()) ++next;
        if (next == steps.size()) timer.Stop();
    });
    timer.Start(20);
    const int result = dlg.ShowModal();
    timer.Stop();
    return result;
}

bool LogHas(SettingsDlg& dlg, const std::string& what)
{
    return dlg.LogBox()->GetValue().utf8_string().find(what) != std::string::npos;
}

void Press(SettingsDlg& dlg, int id)
{
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(dlg.FindWindow(id));
    dlg.GetEventHandler()->ProcessEvent(ev);
}

// Answers "Save parameters?" with the given button.
void CloseAnswering(SettingsDlg& dlg, int answer)
{
    wxTEST_DIALOG(dlg.Close(), wxExpectModal<wxMessageDialog>(answer).Describe("Save parameters?"));
}

// A picture of the screen for a person to judge, when DORV_SCREENSHOT_DIR names a folder.
void Screenshot(const std::string& name)
{
    const char* dir = std::getenv("DORV_SCREENSHOT_DIR");
    const char* display = std::getenv("DISPLAY");
    if (!dir || !display) return;
    wxTheApp->Yield(true);
    RunProcess({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i", display, "-frames:v", "1",
                std::string(dir) + "/" + name + ".png"},
               20000);
}

SkyClockSettings On(const std::string& device, int port)
{
    SkyClockSettings s = DefaultSettings();
    s.device = device;
    s.port = port;
    return s;
}

class SkyClockDialog : public ::testing::Test {
protected:
    SkyClockDialog() : scope(setter) {}
    RecordingSetter setter;
    ClockSetterScope scope;
    ManualClock clock{2 * 3600 * 1000};
};

} // namespace

TEST_F(SkyClockDialog, AMissingDeviceIsReportedAtOnceAndNoKeepsTheBlock)
{
    SkyClockSettings s = On("/dev/no-such-gps", 7);
    SettingsDlg dlg(nullptr, s, clock);
    EXPECT_EQ(dlg.GetTitle(), "Trigger Settings");
    const int result = RunModal(dlg, {
        [&] { return LogHas(dlg, ": PORT7 cannot be opened"); },
        [&] {
            // Laid out on size: grid left, buttons under it, log box right.
            const wxSize c = dlg.GetClientSize();
            EXPECT_EQ(dlg.Grid()->GetPosition(), wxPoint(5, 5));
            EXPECT_EQ(dlg.Grid()->GetSize(), wxSize(c.x / 2 - 5, c.y - 44));
            EXPECT_EQ(dlg.FindWindow(SettingsDlg::ID_SAVE_EXIT)->GetPosition(), wxPoint(5, c.y - 21));
            EXPECT_EQ(dlg.LogBox()->GetPosition(), wxPoint(c.x / 2 + 5, 5));
            dlg.Grid()->SetPropertyValue("COMPORT", 9);
            CloseAnswering(dlg, wxID_NO);
            return true;
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(dlg.ReaderRunning());
    EXPECT_EQ(s.port, 7);   // No: the grid's value is not taken
}

TEST_F(SkyClockDialog, FedSentencesShowTheTimeAndSetTheClock)
{
    Pty pty;
    SkyClockSettings s = On(pty.name, 4);
    SettingsDlg dlg(nullptr, s, clock);
    const int result = RunModal(dlg, {
        [&] { return LogHas(dlg, ": PORT4 opened"); },
        [&] { return pty.Write(Rmc()); },
        [&] { return LogHas(dlg, ": TIME DETECTED: 15-06-2024 12:35:19") && LogHas(dlg, ": TIME SYNCRONIZATION"); },
        [&] {
            Screenshot("skyclock-dialog");
            Press(dlg, SettingsDlg::ID_SAVE_EXIT);
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(setter.Set(), std::vector<std::string>{"2024-06-15 12:35:19.500"});
    SerialPort line;
    EXPECT_EQ(line.Open(pty.name, 9600), 1);   // the test reader let go of the line
}

TEST_F(SkyClockDialog, UpdateRestartsTheReaderWithTheGridWhichNoKeeps)
{
    Pty first, second;
    SkyClockSettings s = On(first.name, 4);
    SettingsDlg dlg(nullptr, s, clock);
    const int result = RunModal(dlg, {
        [&] { return LogHas(dlg, ": PORT4 opened"); },
        [&] {
            dlg.Grid()->SetPropertyValue("COMPORT", 3);
            dlg.Grid()->SetPropertyValue("DEVICE", wxString(second.name));
            dlg.Grid()->SetPropertyValue("ENABLE", 0);
            dlg.Grid()->SetPropertyValue("BAUDRATE", 4800);
            Press(dlg, SettingsDlg::ID_UPDATE);
            return true;
        },
        [&] { return LogHas(dlg, ": PORT3 opened"); },
        [&] {
            SerialPort old;
            EXPECT_EQ(old.Open(first.name, 9600), 1);   // the first reader ended
            return second.Write(Rmc());
        },
        [&] { return LogHas(dlg, ": TIME DETECTED"); },
        [&] {
            CloseAnswering(dlg, wxID_NO);
            return true;
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(setter.Set().empty());   // ENABLE NO from the grid reached the new reader
    EXPECT_EQ(s.port, 3);
    EXPECT_EQ(s.device, second.name);
    EXPECT_EQ(s.enable, 0);
    EXPECT_EQ(s.baudRate, 4800);
}

TEST_F(SkyClockDialog, YesOnClosingTakesTheGrid)
{
    SkyClockSettings s = On("/dev/no-such-gps", 2);
    SettingsDlg dlg(nullptr, s, clock);
    const int result = RunModal(dlg, {
        [&] { return LogHas(dlg, "PORT2 cannot be opened"); },
        [&] {
            dlg.Grid()->SetPropertyValue("SYNCROTIME", 15);
            CloseAnswering(dlg, wxID_YES);
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(s.period, 15);
}

TEST_F(SkyClockDialog, SaveAndExitTakesTheValueStillInItsEditor)
{
    SkyClockSettings s = On("/dev/no-such-gps", 2);
    SettingsDlg dlg(nullptr, s, clock);
    const int result = RunModal(dlg, {
        [&] { return LogHas(dlg, "PORT2 cannot be opened"); },
        [&] {
            EXPECT_TRUE(user_input::TypeIntoRow(dlg.Grid(), "SYNCROTIME", "15"));
            user_input::ClickWithMouse(dlg.FindWindow(SettingsDlg::ID_SAVE_EXIT));
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(s.period, 15);
}

// Dragged small while shown, each size laid out by GTK: the grid and the log give way once they
// have no room for a row (GTK cannot fit a scroll bar in less and complains) and come back.
TEST_F(SkyClockDialog, ShrunkWhileShownTheGridAndLogGiveWayAndComeBack)
{
    SkyClockSettings s = On("/dev/no-such-gps", 2);
    SettingsDlg dlg(nullptr, s, clock);
    dlg.Show();
    const wxSize full(600, 400), small(100, 40);
    const auto noneTooSmall = [&] { toolkit::ExpectScrolledHiddenOrARowTall(&dlg); };
    toolkit::ResizeStepByStep(&dlg, full, small, 12, noneTooSmall);
    EXPECT_FALSE(dlg.Grid()->IsShown());
    EXPECT_FALSE(dlg.LogBox()->IsShown());
    toolkit::ResizeStepByStep(&dlg, small, full, 1, noneTooSmall);
    EXPECT_TRUE(dlg.Grid()->IsShown());
    EXPECT_TRUE(dlg.LogBox()->IsShown());
    dlg.Hide();
}

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "no display for the dialog tests (DISPLAY=%s)\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    wxTheApp->CallOnInit();
    // A failed wx check fails the case instead of opening a message box.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                      << file.utf8_string() << ":" << line;
    });
    toolkit::FailOnComplaints();
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
