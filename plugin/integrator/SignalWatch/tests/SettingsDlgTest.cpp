// The settings dialog under Xvfb, opened by the integrator's ShowSettings as the host opens
// it, with a stub integrators pane as parent that answers the pin-state requests with the
// fake board's pins. The dialog loads the fake camera, board and plate reader from a
// program tree beside it; message boxes are answered through wx's modal dialog hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include "DialogTestSupport.h"
#include "FakeControl.h"
#include "MyIntegrator.h"
#include "SettingsDlg.h"
#include "SettingsLayout.h"
#include "SignalTestSupport.h"
#include "StoreTestSupport.h"
#include "TaggedText.h"
#include "ViewFrame.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;
using namespace signalwatch;

namespace {

// Nord and the boards Lights and Gate can be loaded. Sud names its plugin by a path and Ghost
// names one that does not exist, so both drop out, which leaves Corsia 2 on a missing camera.
// Corsia 1 carries the area and character heights that the sampling test reads back. Closing tags
// use a backslash.
const char* kProject =
    "<PROJECT_CAMERAS>\n"
    "<NEWCAMERA>\n<CAMNAME>Nord<\\CAMNAME>\n<CAMPLUGIN>FakeCamera<\\CAMPLUGIN>\n"
    "<CAMSETTINGS><WIDTH>320<\\WIDTH><HEIGHT>240<\\HEIGHT><\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
    "<NEWCAMERA>\n<CAMNAME>Sud<\\CAMNAME>\n<CAMPLUGIN>../camera/FakeCamera<\\CAMPLUGIN>\n"
    "<CAMSETTINGS>x<\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
    "<\\PROJECT_CAMERAS>\n"
    "<PROJECT_BOARDS>\n"
    "<NEWBOARD>\n<BNAME>Lights<\\BNAME>\n<BPLUG>FakeBoard<\\BPLUG>\n<\\NEWBOARD>\n"
    "<NEWBOARD>\n<BNAME>Gate<\\BNAME>\n<BPLUG>FakeBoard<\\BPLUG>\n<\\NEWBOARD>\n"
    "<NEWBOARD>\n<BNAME>Ghost<\\BNAME>\n<BPLUG>NoSuchBoard<\\BPLUG>\n<\\NEWBOARD>\n"
    "<\\PROJECT_BOARDS>\n"
    "<PROJECT_LANES>\n"
    "<NEWLANE>\n<LANENAME>Corsia 1<\\LANENAME>\n<LANECAMNAME>Nord<\\LANECAMNAME>\n<LANEX1>0<\\LANEX1>\n"
    "<LANEY1>0<\\LANEY1>\n<LANEX2>1000<\\LANEX2>\n<LANEY2>1000<\\LANEY2>\n<HMIN>12<\\HMIN>\n<HMAX>44<\\HMAX>\n"
    "<USETEMPL>1<\\USETEMPL>\n<\\NEWLANE>\n"
    "<NEWLANE>\n<LANENAME>Corsia 2<\\LANENAME>\n<LANECAMNAME>Sud<\\LANECAMNAME>\n<\\NEWLANE>\n"
    "<\\PROJECT_LANES>\n";

// Each test gets a fresh program tree, integrator and host pane. A test hands Run a list of steps
// that act on the open dialog, then checks what reached the integrator's tracker, its settings
// text or the fakes' journal.
class SignalWatchDialog : public ::testing::Test {
protected:
    SignalWatchDialog() : integrator(clock, tree.path(), clock)
    {
        // Journal and script are shared by all the tests of the process; without clearing them,
        // the call counts and pins of an earlier test would show up here.
        FakeJournal::Clear();
        FakeScript::Reset();
        const std::string fakes = DORV_FAKES_DIR + "/plugin/";
        // The fakes are linked into the plugin folders of the temporary tree, where the integrator
        // looks for them. create_symlink does not make parent folders, so those come first.
        for (const char* kind : {"camera/FakeCamera.so", "board/FakeBoard.so", "lpr/FakeLPR.so"}) {
            fs::create_directories(fs::path(tree.path() + "/plugin/" + kind).parent_path());
            fs::create_symlink(fakes + kind, tree.path() + "/plugin/" + kind);
        }
        // Starts from the reset settings, so the text taken next holds a complete set in which
        // single keys can be replaced.
        integrator.SetSettings("<RESET><\\RESET>");
        wxString s = integrator.GetSettings(0);
        // The four picture counts all differ, so two fields swapped between settings and grid
        // would be noticed.
        s = WithKey(s, "PREOCR", 1);
        s = WithKey(s, "POSTOCR", 2);
        s = WithKey(s, "PRESCENE", 3);
        s = WithKey(s, "POSTSCENE", 4);
        // A letter outside ASCII shows whether text survives the way through the dialog and back.
        s = WithKey(s, "TOWN", wxString::FromUTF8("Città"));
        s = WithKey(s, "YELLOWBOARD", "Lights");
        s = WithKey(s, "YELLOWPIN", 1);
        s = WithKey(s, "REDBOARD", "Gate");
        s = WithKey(s, "REDPIN", 2);
        s = WithKey(s, "ALIVEBOARD", "Gate");
        s = WithKey(s, "ALIVEPIN", 5);
        s = WithKey(s, "DIRECTION", 1);
        s = WithKey(s, "CHECKBLACK", 1);
        s = WithKey(s, "STOPDEFINED", 1);
        s = WithKey(s, "X0STOP", 10);
        s = WithKey(s, "Y0STOP", 20);
        s = WithKey(s, "X1STOP", 300);
        s = WithKey(s, "Y1STOP", 40);
        s = WithKey(s, "STOPDIR", 1);
        integrator.SetSettings(s + "<INTNAME>Rosso<\\INTNAME>");
        // Read back rather than kept from s, so that later comparisons are against the
        // integrator's own way of writing the settings.
        settings = integrator.GetSettings(0);
        tracker().SetEventTarget(host);
    }
    // wx windows are ended through Destroy, not delete. The integrator is still alive at this
    // point, as members are destroyed after this body.
    ~SignalWatchDialog() override { host->Destroy(); }

    TransitTracker& tracker() { return integrator.Tracker(); }

    // Opens the dialog as the host does and plays the steps while it is modal.
    int Run(std::vector<std::function<bool(SettingsDlg*)>> steps, const char* project = kProject)
    {
        // A step that returns false is tried again later, which is how steps wait for frames or
        // lamps; true moves on to the next. The last step has to close the dialog, since
        // ShowSettings is modal. Its result is passed on: 1 after Save and Exit, 0 after closing
        // with No.
        return RunModalSteps<SettingsDlg>(
            OpenDialog, [&] { return integrator.ShowSettings(host, wxString::FromUTF8(project)); }, std::move(steps));
    }

    static bool SaveAndExit(SettingsDlg* dlg)
    {
        Press(dlg, SettingsDlg::ID_SAVE_EXIT);
        return true;
    }
    static std::function<bool(SettingsDlg*)> CloseAnswering(int answer)
    {
        // The answer is captured by value because the step runs long after this function has
        // returned.
        return [answer](SettingsDlg* dlg) {
            // Fails the test if closing does not bring up the question, besides answering it.
            wxTEST_DIALOG(dlg->Close(), wxExpectModal<wxMessageDialog>(answer).Describe("Save parameters?"));
            return true;
        };
    }
    // Samples the first lane and waits until its picture was painted.
    static bool Sampled(SettingsDlg* dlg)
    {
        // The step is repeated until a picture is painted. An enabled Stop button means that
        // sampling already runs, so Start is pressed just once.
        if (!Button(dlg, SettingsDlg::ID_STOP_SAMPLING)->IsEnabled()) Press(dlg, SettingsDlg::ID_START_SAMPLING);
        return dlg->Preview()->LastFit().width > 0;
    }

    // Declared before the integrator, as is the clock, because members are built in this order and
    // the integrator's constructor takes both.
    StoreFolder tree;
    ManualClock clock{1000000};
    MyIntegrator integrator;
    HostPane* host = new HostPane;
    wxString settings;
};

TEST_F(SignalWatchDialog, ReadsTheProjectAndSaveAndExitUntouchedKeepsEverySetting)
{
    const int objects = FakeJournal::LiveObjects();
    const int result = Run({
        [&](SettingsDlg* dlg) {
            EXPECT_EQ(dlg->GetTitle(), "SignalWatch Settings");
            EXPECT_EQ(dlg->GetName(), "Settings");
            // "../camera/FakeCamera" is no scanned type: no entry and nothing loaded for it.
            EXPECT_EQ(dlg->Cameras().size(), 1u);
            EXPECT_EQ(dlg->Lanes().size(), 2u);
            // Two of the three boards: Ghost's plugin is not in the tree.
            EXPECT_EQ(dlg->Boards().size(), 2u);
            EXPECT_EQ(FakeJournal::CallsOf("camera", "SetSettings").size(), 1u);
            const auto starts = FakeJournal::CallsOf("board", "Start");
            EXPECT_EQ(starts.size(), 2u);
            // A plain if instead of ASSERT_EQ, which returns without a value and so does not
            // compile in a lambda that returns bool.
            if (starts.size() == 2) {
                EXPECT_EQ(starts[1].args, "Gate -1");
            }
            auto* lanes = dynamic_cast<wxChoice*>(dlg->FindWindow(SettingsDlg::ID_LANE_CHOICE));
            // Both lanes are listed, although the camera of Corsia 2 was not loaded.
            EXPECT_EQ(lanes->GetCount(), 2u);
            EXPECT_EQ(lanes->GetSelection(), 0);
            auto* readers = dynamic_cast<wxChoice*>(dlg->FindWindow(SettingsDlg::ID_LPR_CHOICE));
            EXPECT_EQ(readers->GetString(0), "Fake LPR");
            // What the grid shows.
            wxPropertyGrid* grid = dlg->Grid();
            // The light settings say that a red-light lane needs a PhaseGate trigger.
            wxPGProperty* light = grid->GetPropertyByName("TLSETS");
            EXPECT_TRUE(light && light->GetHelpString().Contains("PhaseGate trigger"));
            // The grid has its own property names: this one shows PREOCR, and NFRAMESCENEPOST
            // shows POSTSCENE.
            EXPECT_EQ(grid->GetPropertyValueAsString("NFRAMEOCRBEF"), "1");
            EXPECT_EQ(grid->GetPropertyValueAsString("NFRAMESCENEPOST"), "4");
            EXPECT_EQ(grid->GetPropertyValueAsString("REDBOARD"), "Gate");
            EXPECT_EQ(grid->GetPropertyValueAsString("YELLOWBOARD"), "Lights");
            EXPECT_EQ(grid->GetPropertyValueAsString("REDPIN"), "IN2");
            // Inputs and outputs share one numbering: the fake board's inputs take 0 to 3, so pin
            // 5 is its second output, OUT1.
            EXPECT_EQ(grid->GetPropertyValueAsString("ALIVEPIN"), "OUT1");
            EXPECT_EQ(grid->GetPropertyValueAsString("TRDIR"), "OUTGOING");
            // Laid out on size: preview left, controls in the right quarter, the choices as
            // tall as their text needs.
            const wxSize c = dlg->GetClientSize();
            // For a client area of 1000 by 700 this is a preview 748 wide and 698 high, ending at
            // the three-quarter line.
            EXPECT_EQ(dlg->Preview()->GetRect(), wxRect(2, 2, c.x * 3 / 4 - 2, c.y - 2));
            EXPECT_GE(dlg->ChoiceHeight(), lanes->GetBestSize().y);
            // The height never falls below 20 pixels, even where the text would need less.
            EXPECT_EQ(lanes->GetSize().y, std::max(20, dlg->ChoiceHeight()));
            const cv::Rect g = LayOutSettings(c.x, c.y, dlg->ChoiceHeight()).grid;
            EXPECT_EQ(grid->GetRect(), wxRect(g.x, g.y, g.width, g.height));
            // In the same 1000 by 700 area the button stands at 752, 676: just right of the
            // three-quarter line and 24 pixels above the bottom.
            EXPECT_EQ(dlg->FindWindow(SettingsDlg::ID_SAVE_EXIT)->GetPosition(), wxPoint(c.x * 3 / 4 + 2, c.y - 24));
            EXPECT_FALSE(dlg->HiddenViewer()->IsShown());
            return true;
        },
        SaveAndExit,
    });
    EXPECT_EQ(result, 1);
    // The whole text is compared, so a setting that the dialog dropped or rewrote in another form
    // would fail here.
    EXPECT_EQ(integrator.GetSettings(0), settings);
    // Every camera and board instance is gone; the loaders keep one prototype of each kind.
    EXPECT_EQ(FakeJournal::LiveObjects(), objects + 3);
    EXPECT_EQ(FakeJournal::CallsOf("board", "Stop").size(), 2u);
}

TEST_F(SignalWatchDialog, UpdateKeepsTheAlivePinWhichSaveAndExitApplies)
{
    Run({
        [&](SettingsDlg* dlg) {
            // SetPropertyValue changes the grid without sending a change event, so the new values
            // reach the tracker through the Update button and not before.
            dlg->Grid()->SetPropertyValue("ALIVEPIN", 6);
            dlg->Grid()->SetPropertyValue("NFRAMEOCRPOST", 9);
            Press(dlg, SettingsDlg::ID_UPDATE);
            // Update has applied the picture count but left the running alive pin at 5; the 6
            // waits in the grid until Save and Exit.
            EXPECT_EQ(tracker().settings.alivePin, 5);
            EXPECT_EQ(tracker().settings.postOcr, 9);
            return true;
        },
        SaveAndExit,
    });
    EXPECT_EQ(tracker().settings.alivePin, 6);
}

TEST_F(SignalWatchDialog, ANewRedBoardOffersItsInputPinsAndAnUnlistedPinIsKept)
{
    wxString s = WithKey(settings, "YELLOWPIN", 9);   // Lights has no input 9
    integrator.SetSettings(s + "<INTNAME>Rosso<\\INTNAME>");
    Run({
        [&](SettingsDlg* dlg) {
            wxPropertyGrid* grid = dlg->Grid();
            // No entry of the pin list has the value 9, so the cell is blank. The stored 9 must
            // still survive the save, as checked at the end.
            EXPECT_EQ(grid->GetPropertyValueAsString("YELLOWPIN"), "");
            // ChangePropertyValue sends the change event, as an edit by the user would, and that
            // event is what refills the pin list.
            grid->ChangePropertyValue("REDBOARD", 0);   // "Lights"
            wxPGProperty* pin = grid->GetProperty("REDPIN");
            // The pin falls back to none even though Lights also has an input 2: a pin chosen for
            // one board is not carried over to another.
            EXPECT_EQ(pin->GetValueAsString(), "NO PIN");
            const wxPGChoices& choices = pin->GetChoices();
            // NO PIN and then IN0 to IN3, so the entry at index 4 has the value 3.
            EXPECT_EQ(choices.GetCount(), 5u);
            if (choices.GetCount() == 5) {
                EXPECT_EQ(choices.GetLabel(1), "IN0");
                EXPECT_EQ(choices.GetValue(4), 3);
            }
            grid->ChangePropertyValue("ALIVEBOARD", -1);   // "NO BOARD"
            // Without a board, a single entry is left, and the pin is saved as -1.
            EXPECT_EQ(grid->GetProperty("ALIVEPIN")->GetChoices().GetCount(), 1u);
            return true;
        },
        SaveAndExit,
    });
    EXPECT_EQ(tracker().settings.redBoard, "Lights");
    EXPECT_EQ(tracker().settings.redPin, -1);
    EXPECT_EQ(tracker().settings.yellowPin, 9);
    // The absence of a board is stored as this text, not as an empty name.
    EXPECT_EQ(tracker().settings.aliveBoard, "NO BOARD");
    EXPECT_EQ(tracker().settings.alivePin, -1);
}

TEST_F(SignalWatchDialog, SamplingButtonsFollowStartPauseAndStop)
{
    Run({
        [&](SettingsDlg* dlg) {
            EXPECT_TRUE(Button(dlg, SettingsDlg::ID_START_SAMPLING)->IsEnabled());
            EXPECT_FALSE(Button(dlg, SettingsDlg::ID_STOP_SAMPLING)->IsEnabled());
            EXPECT_FALSE(Button(dlg, SettingsDlg::ID_PAUSE_SAMPLING)->IsEnabled());
            Press(dlg, SettingsDlg::ID_START_SAMPLING);
            EXPECT_FALSE(Button(dlg, SettingsDlg::ID_START_SAMPLING)->IsEnabled());
            EXPECT_TRUE(Button(dlg, SettingsDlg::ID_STOP_SAMPLING)->IsEnabled());
            EXPECT_TRUE(Button(dlg, SettingsDlg::ID_PAUSE_SAMPLING)->IsEnabled());
            EXPECT_EQ(Button(dlg, SettingsDlg::ID_PAUSE_SAMPLING)->GetLabel(), "Pause Sampling");
            const CameraEntry& entry = *dlg->Cameras()[0];
            // Starting copies the lane's values from the project into the camera entry: LANEX2,
            // HMIN, HMAX and USETEMPL.
            EXPECT_EQ(entry.x2, 1000);
            EXPECT_EQ(entry.minCharHeight, 12);
            EXPECT_EQ(entry.maxCharHeight, 44);
            EXPECT_EQ(entry.useTemplate, 1);
            // The entry holds the name FakeLPR, while the choice in the dialog shows the reader as
            // Fake LPR.
            EXPECT_EQ(entry.lprName, "FakeLPR");
            EXPECT_EQ(entry.lprIndex, 0);
            return true;
        },
        [&](SettingsDlg* dlg) {
            if (host->requests == 0) return false;   // frames arrive and the pins are asked for
            Press(dlg, SettingsDlg::ID_PAUSE_SAMPLING);
            EXPECT_EQ(Button(dlg, SettingsDlg::ID_PAUSE_SAMPLING)->GetLabel(), "Restart Sampling");
            // The label and the state of the grabbing thread are checked together, since either
            // could change without the other.
            EXPECT_EQ(dlg->Cameras()[0]->Thread()->Paused(), 1);
            Press(dlg, SettingsDlg::ID_PAUSE_SAMPLING);
            EXPECT_EQ(Button(dlg, SettingsDlg::ID_PAUSE_SAMPLING)->GetLabel(), "Pause Sampling");
            EXPECT_EQ(dlg->Cameras()[0]->Thread()->Paused(), 0);
            // Sampling is stopped from the paused state on purpose: the label and the paused flag
            // must both go back, or the next start would begin as paused.
            Press(dlg, SettingsDlg::ID_PAUSE_SAMPLING);   // stopped while paused
            Press(dlg, SettingsDlg::ID_STOP_SAMPLING);
            EXPECT_FALSE(dlg->AnyGrabThread());
            EXPECT_TRUE(Button(dlg, SettingsDlg::ID_START_SAMPLING)->IsEnabled());
            EXPECT_FALSE(Button(dlg, SettingsDlg::ID_STOP_SAMPLING)->IsEnabled());
            EXPECT_FALSE(Button(dlg, SettingsDlg::ID_PAUSE_SAMPLING)->IsEnabled());
            EXPECT_EQ(Button(dlg, SettingsDlg::ID_PAUSE_SAMPLING)->GetLabel(), "Pause Sampling");
            EXPECT_EQ(dlg->Cameras()[0]->paused, 0);
            return true;
        },
        SaveAndExit,
    });
    const std::vector<std::string> ops = FakeJournal::Ops("camera");
    ASSERT_GE(ops.size(), 3u);
    // The order matters: the camera is stopped first and released as the very last call.
    EXPECT_EQ(ops[ops.size() - 2], "Stop");
    EXPECT_EQ(ops.back(), "Release");
}

TEST_F(SignalWatchDialog, ALaneOnAMissingCameraCannotBeSampled)
{
    Run({
        [&](SettingsDlg* dlg) {
            // SetSelection sends no event, so the lane has to be taken from the choice itself when
            // Start is pressed. Entry 1 is Corsia 2, whose camera Sud was not loaded.
            dynamic_cast<wxChoice*>(dlg->FindWindow(SettingsDlg::ID_LANE_CHOICE))->SetSelection(1);
            wxTEST_DIALOG(Press(dlg, SettingsDlg::ID_START_SAMPLING),
                          wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Cannot find video source"));
            EXPECT_TRUE(Button(dlg, SettingsDlg::ID_START_SAMPLING)->IsEnabled());
            EXPECT_FALSE(dlg->AnyGrabThread());
            return true;
        },
        CloseAnswering(wxID_NO),
    });
    // The failed start did not reach the fake camera at all.
    EXPECT_TRUE(FakeJournal::CallsOf("camera", "Start").empty());
}

TEST_F(SignalWatchDialog, ALineDrawnWithTheMouseAndConfirmedIsTheWorkingLine)
{
    // Kept outside the steps, because the preview and its fit are gone once the dialog has closed.
    cv::Point a, b;
    Run({
        Sampled,
        [&](SettingsDlg* dlg) {
            ViewFrame* view = dlg->Preview();
            const PreviewFit fit = view->LastFit();
            // One pixel left of the picture: a press outside it must not begin a line.
            Mouse(view, wxEVT_LEFT_DOWN, wxPoint(fit.left - 1, fit.top + 5));   // the black border
            EXPECT_EQ(view->EditState(), 0);
            const wxPoint s(fit.left + 20, fit.top + fit.height / 2), e(fit.left + fit.width - 20, fit.top + fit.height / 2);
            Mouse(view, wxEVT_LEFT_DOWN, s);
            // The edit state goes from 0, idle, to 1 while the line is dragged, to 2 on release,
            // when the mouse chooses a side, and back to 0 once the line is confirmed.
            EXPECT_EQ(view->EditState(), 1);
            Mouse(view, wxEVT_MOTION, wxPoint(s.x + 50, s.y + 3));
            Mouse(view, wxEVT_LEFT_UP, e);
            EXPECT_EQ(view->EditState(), 2);
            EXPECT_EQ(view->Side(), 2);
            // While a side is being chosen, moving the mouse is enough to switch it. The side
            // shown here, 1, becomes the direction of the saved line.
            Mouse(view, wxEVT_MOTION, wxPoint(s.x + 40, s.y + 20));   // below a left-to-right line
            EXPECT_EQ(view->Side(), 1);
            // The place of the confirming click does not count as a choice of side: the direction
            // checked below is still 1.
            wxTEST_DIALOG(Mouse(view, wxEVT_LEFT_DOWN, wxPoint(5, 5)),
                          wxExpectModal<wxMessageDialog>(wxID_YES).Describe("Add stop line?"));
            EXPECT_EQ(view->EditState(), 0);
            // The line is drawn in window coordinates but stored in those of the camera picture,
            // so the expected ends go through the same fit the preview used.
            a = WindowToImage(fit, cv::Point(s.x, s.y));
            b = WindowToImage(fit, cv::Point(e.x, e.y));
            Screenshot("signalwatch-dialog");
            return true;
        },
        SaveAndExit,
    });
    const StopLine line = tracker().GetStopLine();
    EXPECT_EQ(line.defined, 1);
    EXPECT_EQ(cv::Point(line.x0, line.y0), a);
    EXPECT_EQ(cv::Point(line.x1, line.y1), b);
    EXPECT_EQ(line.direction, 1);
    EXPECT_GT(a.x, 0);
    // The picture is 320 wide and the line ends 20 window pixels short of its edge, so both ends
    // must map strictly inside it.
    EXPECT_LT(b.x, 320);
    EXPECT_EQ(GetTagInt(integrator.GetSettings(0), "X1STOP"), b.x);   // and it is saved
}

TEST_F(SignalWatchDialog, ResetWiresThenNoRestoresTheSavedLine)
{
    // A copy taken before the dialog opens, since the steps change the tracker's own line.
    const StopLine saved = tracker().GetStopLine();
    const int result = Run({
        Sampled,
        [&](SettingsDlg* dlg) {
            ViewFrame* view = dlg->Preview();
            const PreviewFit fit = view->LastFit();
            const wxPoint s(fit.left + 10, fit.top + 10);
            Mouse(view, wxEVT_LEFT_DOWN, s);
            Mouse(view, wxEVT_LEFT_UP, wxPoint(s.x + 100, s.y + 60));
            wxTEST_DIALOG(Mouse(view, wxEVT_LEFT_DOWN, s), wxExpectModal<wxMessageDialog>(wxID_YES));
            // A confirmed line works in the tracker straight away, before anything is saved. That
            // is why closing with No has to put the old one back.
            EXPECT_NE(tracker().GetStopLine().x1, saved.x1);
            Press(dlg, SettingsDlg::ID_RESET_WIRES);
            EXPECT_EQ(tracker().GetStopLine().defined, 0);
            return true;
        },
        CloseAnswering(wxID_NO),
    });
    EXPECT_EQ(result, 0);
    const StopLine line = tracker().GetStopLine();
    EXPECT_EQ(line.defined, 1);
    EXPECT_EQ(line.x1, saved.x1);
    EXPECT_EQ(line.y1, saved.y1);
    EXPECT_EQ(line.direction, saved.direction);
    // Neither the drawn line nor the reset may leave a trace in the settings text.
    EXPECT_EQ(integrator.GetSettings(0), settings);
}

TEST_F(SignalWatchDialog, TheLampsFollowTheConfiguredPins)
{
    FakeScript::SetBoardPin(2, 0);   // red: pin 2 of Gate
    FakeScript::SetBoardPin(1, 0);   // yellow: pin 1 of Lights
    // -1 is no lamp state, so a value that was never read cannot pass for a lamp that is off.
    int r = -1, y = -1, g = -1;
    Run({
        Sampled,
        [&](SettingsDlg* dlg) {
            dlg->Preview()->Lights(r, y, g);   // both off: green
            // The pin answers come in some time after sampling starts, so the step is repeated
            // until green shows. Red is switched on only then, which makes the next step see a
            // real change.
            if (!(r == 0 && y == 0 && g == 1)) return false;
            FakeScript::SetBoardPin(2, 1);
            return true;
        },
        [&](SettingsDlg* dlg) {
            dlg->Preview()->Lights(r, y, g);
            // Green must go out as red comes on; it is lit when both other lamps are off.
            return r == 1 && y == 0 && g == 0;
        },
        CloseAnswering(wxID_YES),
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
}

TEST_F(SignalWatchDialog, WithoutARedPinTheLampsStayAsTheyStarted)
{
    integrator.SetSettings(WithKey(settings, "REDPIN", -1) + "<INTNAME>Rosso<\\INTNAME>");
    // The yellow input is on, so a dialog that still followed it would light yellow. The lamps
    // must instead keep their starting state, red alone.
    FakeScript::SetBoardPin(1, 1);
    int r = -1, y = -1, g = -1;
    Run({
        Sampled,
        [&](SettingsDlg* dlg) {
            // Three requests give the lamps time to change if they were going to; checking at once
            // would prove nothing.
            if (host->requests < 3) return false;
            dlg->Preview()->Lights(r, y, g);
            return true;
        },
        CloseAnswering(wxID_NO),
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(g, 0);
}

TEST_F(SignalWatchDialog, ClosingWhileSamplingLeavesNoThreadAndNoDeviceAndRestoresTheTarget)
{
    const int objects = FakeJournal::LiveObjects();
    // The dialog is closed while frames are still being grabbed, without pressing Stop first, so
    // closing has to end the thread and the devices itself.
    Run({Sampled, CloseAnswering(wxID_YES)});
    // The three objects left over are the loaders' prototypes of camera, board and plate reader.
    EXPECT_EQ(FakeJournal::LiveObjects(), objects + 3);
    // The constructor had set the host as target, and the tracker must be reporting to it again
    // once the dialog is gone.
    EXPECT_EQ(tracker().EventTarget(), host);
    EXPECT_EQ(FakeJournal::Ops("lpr").back(), "Stop");
}

// Overriding OnInit skips the command line parsing of wx, which would not know the options meant
// for the test framework.
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests comes before wx is started, so it works without a display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // wx takes ownership of the application object and deletes it during cleanup.
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        // The variable may be unset, and a null pointer must not reach the %s.
        fprintf(stderr, "no display for the dialog tests (DISPLAY=%s)\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    // wxEntryStart sets up the library but does not call OnInit, which is why it is done by hand
    // here.
    wxTheApp->CallOnInit();
    // A failed wx check fails the case instead of opening a message box.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                      << file.utf8_string() << ":" << line;
    });
    // The result is kept until wx has been shut down: first OnExit, then the cleanup that deletes
    // the application object.
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
