// The dialog with real parts around it: a rendered plate driving up across a stop line drawn
// with the mouse, read by PlateReaderMT in the dialog's own sampling; and the dialog opened
// through SignalWatch.so as the host loads it, finding its plug-ins beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "DialogTestSupport.h"
#include "FakeControl.h"
#include "IntegratorPlugin.h"
#include "MyIntegrator.h"
#include "PluginManager.h"
#include "SignalTestSupport.h"
#include "StoreTestSupport.h"
#include "TestModel.h"
#include "ViewFrame.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;
using namespace signalwatch;

namespace {

const char kPlate[] = "DC321BA";
const int kFrameW = 1280, kFrameH = 720;
const int kStopY = 360;

const char* kProject =
    "<PROJECT_CAMERAS>\n"
    "<NEWCAMERA>\n<CAMNAME>Setup<\\CAMNAME>\n<CAMPLUGIN>FakeCamera<\\CAMPLUGIN>\n"
    "<CAMSETTINGS><WIDTH>1280<\\WIDTH><\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
    "<NEWCAMERA>\n<CAMNAME>Drive<\\CAMNAME>\n<CAMPLUGIN>FakeCamera<\\CAMPLUGIN>\n"
    "<CAMSETTINGS><WIDTH>1280<\\WIDTH><\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
    "<\\PROJECT_CAMERAS>\n"
    "<PROJECT_BOARDS>\n<NEWBOARD>\n<BNAME>Lights<\\BNAME>\n<BPLUG>FakeBoard<\\BPLUG>\n<\\NEWBOARD>\n<\\PROJECT_BOARDS>\n"
    "<PROJECT_LANES>\n"
    "<NEWLANE>\n<LANENAME>Setup<\\LANENAME>\n<LANECAMNAME>Setup<\\LANECAMNAME>\n<\\NEWLANE>\n"
    "<NEWLANE>\n<LANENAME>Drive<\\LANENAME>\n<LANECAMNAME>Drive<\\LANECAMNAME>\n<\\NEWLANE>\n"
    "<\\PROJECT_LANES>\n";

// A car with its plate, 40 px further up the picture in each frame; the characters stay
// inside one of the threaded reader's vertical search strips.
std::vector<std::vector<std::uint8_t>> DrivingUp()
{
    std::vector<std::vector<std::uint8_t>> frames;
    const cv::Mat plate = RenderText(kPlate, 420, 140);
    for (int y = 540; y >= 60; y -= 40) {
        cv::Mat scene(kFrameH, kFrameW, CV_8UC1, cv::Scalar(95));
        cv::rectangle(scene, cv::Rect(180, std::max(0, y - 110), 600, std::min(360, kFrameH - std::max(0, y - 110))),
                      cv::Scalar(60), cv::FILLED);
        plate.copyTo(scene(cv::Rect(270, y, 420, 140)));
        cv::Mat rgb;
        cv::cvtColor(scene, rgb, cv::COLOR_GRAY2RGB);
        frames.emplace_back(rgb.data, rgb.data + rgb.total() * rgb.elemSize());
    }
    return frames;
}

// A program tree: the fakes, the plate reader with a model of rendered glyphs, SignalWatch.
class ProgramTree {
public:
    ProgramTree()
    {
        const std::string fakes = DORV_FAKES_DIR + "/plugin/", bin = DORV_BIN_DIR + "/plugin/";
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {fakes + "camera/FakeCamera.so", "camera/FakeCamera.so"},
                 {fakes + "board/FakeBoard.so", "board/FakeBoard.so"},
                 {fakes + "lpr/FakeLPR.so", "lpr/FakeLPR.so"},
                 {bin + "lpr/PlateReaderMT.so", "lpr/PlateReaderMT.so"},
                 {bin + "integrator/SignalWatch.so", "integrator/SignalWatch.so"}}) {
            fs::create_directories(fs::path(folder.path() + "/plugin/" + to).parent_path());
            fs::create_symlink(from, folder.path() + "/plugin/" + to);
        }
        if (!RenderedModelPath().empty()) fs::copy_file(RenderedModelPath(), folder.path() + "/ocr.dat");
    }
    const std::string& path() const { return folder.path(); }

private:
    StoreFolder folder;
};

wxString Settings(IntegratorPlugin& p)
{
    p.SetSettings("<RESET><\\RESET>");
    wxString s = p.GetSettings(0);
    s = WithKey(s, "RECLEN", 3);
    s = WithKey(s, "CONSERR", 100000);
    s = WithKey(s, "NUMMINREC", 1);
    // Boards and pins the project has, so that an untouched grid gives them back.
    s = WithKey(s, "REDBOARD", "Lights");
    s = WithKey(s, "REDPIN", 2);
    s = WithKey(s, "YELLOWBOARD", "Lights");
    s = WithKey(s, "YELLOWPIN", 1);
    s = WithKey(s, "ALIVEBOARD", "Lights");
    s = WithKey(s, "ALIVEPIN", 4);
    return s + "<INTNAME>Rosso<\\INTNAME>";
}

class Crossing : public ::testing::Test {
protected:
    Crossing() : integrator(clock, tree.path(), clock)
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        integrator.SetSettings(Settings(integrator));
    }
    ~Crossing() override { host->Destroy(); }

    ProgramTree tree;
    ManualClock clock{1000000};
    MyIntegrator integrator;
    HostPane* host = new HostPane;
};

TEST_F(Crossing, ARenderedPlateCrossingADrawnLineIsDecidedOnceAndShownForASecond)
{
    ASSERT_FALSE(RenderedModelPath().empty());
    FakeScript::SetCameraSequence(kFrameW, kFrameH, 3, DrivingUp());
    TransitTracker& tracker = integrator.Tracker();
    std::uint32_t decided = 0;
    const int result = RunModalSteps<SettingsDlg>(
        OpenDialog, [&] { return integrator.ShowSettings(host, kProject); },
        {
            [&](SettingsDlg* dlg) {
                // A first look through the other camera, without a reader, to have a picture.
                dynamic_cast<wxChoice*>(dlg->FindWindow(SettingsDlg::ID_LPR_CHOICE))->SetSelection(wxNOT_FOUND);
                Press(dlg, SettingsDlg::ID_START_SAMPLING);
                return true;
            },
            [&](SettingsDlg* dlg) {
                if (dlg->Preview()->LastFit().width == 0) return false;
                Press(dlg, SettingsDlg::ID_STOP_SAMPLING);
                return true;
            },
            [&](SettingsDlg* dlg) {
                // The stop line across the picture at kStopY, drawn left to right; the far side is above.
                ViewFrame* view = dlg->Preview();
                const PreviewFit fit = view->LastFit();
                auto at = [&](int x, int y) {
                    return wxPoint(fit.left + static_cast<int>(x / fit.scale), fit.top + static_cast<int>(y / fit.scale));
                };
                Mouse(view, wxEVT_LEFT_DOWN, at(100, kStopY));
                Mouse(view, wxEVT_MOTION, at(600, kStopY));
                Mouse(view, wxEVT_LEFT_UP, at(1180, kStopY));
                Mouse(view, wxEVT_MOTION, at(300, kStopY - 80));
                EXPECT_EQ(view->Side(), 0);
                wxTEST_DIALOG(Mouse(view, wxEVT_LEFT_DOWN, at(600, 600)),
                              wxExpectModal<wxMessageDialog>(wxID_YES).Describe("Add stop line?"));
                const StopLine line = tracker.GetStopLine();
                EXPECT_EQ(line.defined, 1);
                EXPECT_NEAR(line.y0, kStopY, 3);
                EXPECT_NEAR(line.y1, kStopY, 3);
                EXPECT_EQ(line.direction, 0);
                // Now the car comes, on the other camera, read by the plate reader.
                dynamic_cast<wxChoice*>(dlg->FindWindow(SettingsDlg::ID_LANE_CHOICE))->SetSelection(1);
                dynamic_cast<wxChoice*>(dlg->FindWindow(SettingsDlg::ID_LPR_CHOICE))->SetSelection(1);
                Press(dlg, SettingsDlg::ID_START_SAMPLING);
                return true;
            },
            [&](SettingsDlg* dlg) {
                decided = tracker.LastDecisionTick();
                if (decided == 0) return false;
                Press(dlg, SettingsDlg::ID_STOP_SAMPLING);
                Screenshot("signalwatch-crossing");
                return true;
            },
            [&](SettingsDlg* dlg) {
                Press(dlg, SettingsDlg::ID_SAVE_EXIT);
                return true;
            },
        });
    EXPECT_EQ(result, 1);
    ASSERT_NE(decided, 0u);
    int reported = 0;
    for (const VehicleTrack& t : tracker.Tracks()) reported += t.reported;
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(FakeJournal::CallsOf("camera", "Start").size(), 2u);

    cv::Mat image, shot;
    std::uint32_t taken = 0;
    ASSERT_TRUE(tracker.Snapshot(shot, taken));
    tracker.ComposePreview(taken + 999, image, shot);
    EXPECT_FALSE(shot.empty());
    tracker.ComposePreview(taken + 1000, image, shot);
    EXPECT_TRUE(shot.empty());
}

// The host's view: SignalWatch.so loaded by type from the tree's integrator folder; the
// dialog inside it finds the camera, board and reader folders of that same tree.
TEST(SignalWatchPlugin, TheLoadedPluginsDialogSamplesAndKeepsItsSettings)
{
    ProgramTree tree;
    FakeJournal::Clear();
    FakeScript::Reset();
    PluginManager<IntegratorPlugin> integrators(
        PluginKindInfo{"integrator", "CreateIntegratorPlugin", "Cannon find integrator plugin directory", {"so"}});
    integrators.SetProgramFolder(wxString::FromUTF8(tree.path()));
    ASSERT_EQ(integrators.Scan(), 0);
    IntegratorPlugin* plugin = integrators.Create("SignalWatch");
    ASSERT_NE(plugin, nullptr);
    const wxString settings = Settings(*plugin);
    plugin->SetSettings(settings);
    const wxString before = plugin->GetSettings(0);
    const int objects = FakeJournal::LiveObjects();
    HostPane* host = new HostPane;

    auto find = []() -> wxDialog* {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w))
                if (d->GetTitle() == "SignalWatch Settings") return d;
        return nullptr;
    };
    const int result = RunModalSteps<wxDialog>(
        find, [&] { return plugin->ShowSettings(host, kProject); },
        {
            [&](wxDialog* dlg) {
                Press(dlg, SettingsDlg::ID_START_SAMPLING);
                EXPECT_FALSE(Button(dlg, SettingsDlg::ID_START_SAMPLING)->IsEnabled());
                return true;
            },
            [&](wxDialog*) { return host->requests >= 2; },   // frames flow, the pins are asked for
            [&](wxDialog* dlg) {
                Press(dlg, SettingsDlg::ID_SAVE_EXIT);
                return true;
            },
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(plugin->GetSettings(0), before);
    // Its camera, board and reader instances are gone; one prototype of each fake kind stays.
    EXPECT_EQ(FakeJournal::LiveObjects(), objects + 3);
    plugin->Stop("", 0);
    host->Destroy();
}

}  // namespace
