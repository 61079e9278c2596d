// A site built through the main window only, as an installer builds it: a camera added in the
// camera pane (a real MJPEG peer that shows a plate), a lane added with "Add ROI", its polygon
// drawn round the plate in the live view with the mouse, the project saved, closed and opened
// again, and sampling started: the plate reaches the integrator and the lane's CSV log.
// Removing the camera then takes its lane with it and the view falls back to "None".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/uiaction.h>

#include "AddLaneDlg.h"
#include "CameraDlg.h"
#include "DesignerShell.h"
#include "FakeControl.h"
#include "GestioneLane.h"
#include "GuiTestSupport.h"
#include "IntegratorDlg.h"
#include "IntegratorPlugin.h"
#include "LaneSettings.h"
#include "MyFrame.h"
#include "NewPrjDialog.h"
#include "ParametriScheda.h"
#include "PeerProcess.h"
#include "Project.h"
#include "RenderText.h"
#include "ScriptedPrompts.h"
#include "TestModel.h"
#include "UiPrompts.h"
#include "ViewFrame.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

const char kPlate[] = "AB123CD";
const int kFrameW = 640, kFrameH = 480;
// The plate in the camera picture; the lane is drawn round it.
const cv::Rect kPlateInFrame(150, 200, 300, 100);

// A grey scene with a light plate of dark characters, as the camera serves it.
cv::Mat SceneWithPlate()
{
    cv::Mat scene(kFrameH, kFrameW, CV_8UC1, cv::Scalar(95));
    cv::rectangle(scene, cv::Rect(90, 150, 460, 250), cv::Scalar(60), cv::FILLED);
    RenderText(kPlate, kPlateInFrame.width, kPlateInFrame.height).copyTo(scene(kPlateInFrame));
    cv::Mat bgr;
    cv::cvtColor(scene, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

class SiteEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_WX();
        ASSERT_FALSE(start.path().empty());
        // The program tree: the product's cameras and readers, the fakes for the other kinds.
        ASSERT_TRUE(fs::create_directories(start.file("plugin")));
        for (const char* kind : {"camera", "lpr"})
            fs::create_directory_symlink(DORV_BIN_DIR + "/plugin/" + kind,
                                         start.file(std::string("plugin/") + kind));
        for (const char* kind : {"integrator", "postprocessor", "board", "trigger"})
            fs::create_directory_symlink(std::string(DORV_TEST_BIN_DIR) + "/fakes/plugin/" + kind,
                                         start.file(std::string("plugin/") + kind));
        std::ofstream(start.file("templates.xml")) << "<DORVANE_TEMPLATES_FILE>\n<\\DORVANE_TEMPLATES_FILE>\n";
        std::ofstream(start.file("countrycodes.txt")) << "table\r\n";
        ASSERT_TRUE(fs::create_directories(start.file("sites")));
        ASSERT_FALSE(RenderedModelPath().empty());
        ASSERT_TRUE(cv::imwrite(start.file("plate.png"), SceneWithPlate()));

        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.projectOpen = 0;
        TheProject.SetStartFolder(start.wx());
        {
            wxMutexLocker l(SelectionMutex);
            TheProject.shownLaneId = -1;
            TheProject.viewedCameraId = -1;
        }
        SetPrompts(&prompts);
        InstallPromptsLog();
        MyFrameServices services;
        services.hooks = &shell;
        services.endProcess = [] {};
        frame = new MyFrame(2, services);
        frame->SetSize(1200, 900);
        frame->Show();
        RunPending();
    }
    void TearDown() override
    {
        if (!WxTestEnvironment::Ready()) return;
        wxLog::FlushActive();
        TheProject.StopBoardThread();
        TheProject.StopCameras();
        TheProject.StopLanes();
        if (frame) frame->Destroy();
        frame = nullptr;
        RunPending();
        TheProject.Clear();
        TheProject.projectOpen = 0;
        delete wxLog::SetActiveTarget(new wxLogStderr);
        SetPrompts(nullptr);
        EXPECT_EQ(0u, prompts.Pending()) << "questions the script expected were never asked";
    }

    void Menu(int id)
    {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(frame);
        frame->ProcessWindowEvent(e);
        RunPending();
    }
    static void Click(wxWindow* owner, int id) { ClickButton(owner, id); }
    static void ChooseRow(wxListCtrl* list, int id, int row)
    {
        SelectRow(list, id, row);
        RunPending();
    }
    // Runs queued events until pred holds; false after a minute.
    template <class Pred>
    bool Await(Pred pred)
    {
        for (int i = 0; i < 3000 && !pred(); ++i) {
            RunPending();
            wxMilliSleep(20);
        }
        return pred();
    }
    void ServeCamera()
    {
        peer = std::make_unique<camtest::Process>(std::vector<std::string>{
            "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-loop", "1", "-framerate", "5", "-i",
            start.file("plate.png"), "-c:v", "mjpeg", "-q:v", "2", "-f", "mpjpeg", "-boundary_tag", "myboundary",
            "-listen", "1", url});
        ASSERT_TRUE(peer->running());
        ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
    }
    void StartSampling()
    {
        ChooseRow(frame->cameraDlg->list, CameraDlg::ID_LIST, 0);
        Click(frame->cameraDlg, CameraDlg::ID_START);
        ASSERT_EQ(1, TheProject.cameras[0].sampling);
    }

    TestFolder start;
    ScriptedPrompts prompts{[](const std::string& what) { ADD_FAILURE() << what; }};
    DesignerShell shell;
    MyFrame* frame = nullptr;
    int port = camtest::FreePort();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::unique_ptr<camtest::Process> peer;
};

}  // namespace

TEST_F(SiteEndToEnd, ALaneDrawnRoundThePlateReadsItAfterTheProjectIsOpenedAgain)
{
    ASSERT_GT(port, 0);
    ServeCamera();
    if (HasFatalFailure()) return;

    // A new project.
    const std::string sites = start.file("sites");
    prompts.Expect("modal", "New Project", "", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<NewPrjDialog&>(d);
        dialog.grid->SetPropertyValue("Project Name", "harbour");
        dialog.grid->SetPropertyValue("Project Folder", wxString::FromUTF8(sites));
        dialog.grid->SetPropertyValue("Site Name", "Harbour");
        dialog.grid->SetPropertyValue("IP", "127.0.0.1");
        dialog.grid->SetPropertyValue("Password", "pw");
        return dialog.CreateProject() == 1 ? 1 : 0;
    });
    Menu(ID_MENU_NEW_PROJECT);
    ASSERT_EQ(1, TheProject.projectOpen);
    const std::string folder = sites + "/harbour";
    fs::copy_file(RenderedModelPath(), folder + "/ocr.dat");

    // The camera, through the camera pane and its generic settings dialog.
    CameraDlg* cameras = frame->cameraDlg;
    cameras->grid->GetPropertyByName("Type")->SetValueFromString("MJPEG Camera");
    cameras->grid->SetPropertyValue("Name", "Quay");
    const wxString wanted = wxString::FromUTF8(url.c_str());
    prompts.Expect("modal", "Video Settings", "", [wanted](wxDialog& d) {
        auto& p = static_cast<ParametriScheda&>(d);
        p.grid->SetPropertyValue("Connection String (i.e. http://mycamera/cgi-bin/mjpeg", wanted);
        p.grid->SetPropertyValue("Max FPS (0-30)", 5L);
        p.WriteAnswer();
        return 1;
    });
    Click(cameras, CameraDlg::ID_ADD);
    ASSERT_EQ(1u, TheProject.cameras.GetCount());

    // The integrator, through the integrator pane and its generic settings dialog.
    IntegratorDlg* integrators = frame->integratorDlg;
    integrators->grid->SetPropertyValue("Name", "Int1");
    integrators->grid->GetPropertyByName("Type")->SetValueFromString("Fake Integrator");
    ASSERT_EQ("Fake Integrator", integrators->grid->GetPropertyByName("Type")->GetValueAsString());
    prompts.Expect("modal", "Fake Integrator", "", [](wxDialog& d) {
        static_cast<ParametriScheda&>(d).WriteAnswer();
        return 1;
    });
    Click(integrators, IntegratorDlg::ID_ADD);
    ASSERT_EQ(1u, TheProject.integrators.GetCount());
    ASSERT_EQ("Int1", TheProject.integrators[0].name);
    ASSERT_EQ("Int1", integrators->list->GetItemText(0, 0));
    StartSampling();
    if (HasFatalFailure()) return;

    // "Add ROI" with the plate reader and the integrator.
    prompts.Expect("modal", "Add ROI", "", [](wxDialog& d) {
        auto& dlg = static_cast<AddLaneDlg&>(d);
        dlg.grid->SetPropertyValue("ROI Name", "Berth");
        wxPGProperty* lpr = dlg.grid->GetPropertyByName("LPR Type");
        lpr->SetValueFromString("PlateReaderMT");   // false when it is chosen already
        EXPECT_EQ("PlateReaderMT", lpr->GetValueAsString());
        dlg.grid->SetPropertyValue("BufferLen", 4L);
        dlg.grid->SetPropertyValue("MinCar", 15L);
        dlg.grid->SetPropertyValue("MaxCar", 60L);
        dlg.grid->SetPropertyValue("DROIX", 0L);
        dlg.grid->SetPropertyValue("DROIY", 0L);
        dlg.grid->SetPropertyValue("CREATELOG", 1L);
        EXPECT_TRUE(dlg.grid->GetPropertyByName("Gate")->SetValueFromString("Int1"));
        Click(&dlg, AddLaneDlg::ID_ADD);
        return dlg.GetReturnCode();
    });
    Menu(ID_MENU_ADD_ROI);
    ASSERT_EQ(1u, TheProject.lanes.GetCount());
    EXPECT_EQ("Quay", TheProject.lanes[0].camname);
    EXPECT_EQ("PlateReaderMT", TheProject.lanes[0].lprlib);
    // The add stopped the camera: sample again to see the picture while drawing.
    EXPECT_EQ(0, TheProject.cameras[0].sampling);
    peer.reset();
    ServeCamera();
    if (HasFatalFailure()) return;
    StartSampling();
    if (HasFatalFailure()) return;

    // The view shows the camera; the lane is chosen in the lane pane.
    ViewFrame* view = frame->viewFrame;
    frame->aui.GetPane(view).Show();
    frame->aui.Update();
    RunPending();
    view->combo->SetSelection(view->combo->FindString("Quay"));
    wxCommandEvent choose(wxEVT_COMBOBOX, ViewFrame::ID_COMBO);
    choose.SetEventObject(view->combo);
    view->ProcessWindowEvent(choose);
    ChooseRow(frame->gestioneLane->list, GestioneLane::ID_LIST, 0);
    ASSERT_EQ(TheProject.lanes[0].id, view->editedLaneId);
    ASSERT_TRUE(Await([&] {
        view->Refresh(false);
        view->Update();
        return view->editor.GetState() == PolygonEditor::State::Idle && view->IsShownOnScreen();
    }));

    // The polygon round the plate, drawn with the mouse, closed on its first point.
    const int x1 = (kPlateInFrame.x - 30) * 1000 / kFrameW, y1 = (kPlateInFrame.y - 30) * 1000 / kFrameH;
    const int x2 = (kPlateInFrame.br().x + 30) * 1000 / kFrameW, y2 = (kPlateInFrame.br().y + 30) * 1000 / kFrameH;
    wxUIActionSimulator sim;
    for (ShapePoint p : ShapeList{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}) {
        int wx = 0, wy = 0;
        view->editor.ToWindow(p, wx, wy);
        sim.MouseMove(view->ClientToScreen(wxPoint(wx, wy)));
        RunPending();
        sim.MouseClick();
        RunPending();
    }
    ASSERT_TRUE(Await([] { return TheProject.lanes[0].shape.size() == 4; }));
    const ShapeBox drawn{TheProject.lanes[0].X1, TheProject.lanes[0].Y1, TheProject.lanes[0].X2, TheProject.lanes[0].Y2};
    EXPECT_NEAR(x1, drawn.x1, 10);
    EXPECT_NEAR(y2, drawn.y2, 10);
    // The lane pane shows the drawn polygon.
    EXPECT_EQ(FormatShapeText(TheProject.lanes[0].shape),
              frame->gestioneLane->grid->GetPropertyByName("Shape")->GetValueAsString());

    // The running lane crops the drawn polygon from the next picture on: the plate is read
    // there (its box starts near the polygon's left edge, not at its place in the picture)
    // before anything is saved.
    const auto plateRead = [](int instance, int maxX) {
        for (const FakeCall& c : FakeJournal::CallsOf("integrator", "ProcessResult")) {
            int x = -1;
            if (c.args.rfind(kPlate, 0) == 0 && (instance == 0 || c.instance == instance) &&
                std::sscanf(c.args.c_str() + sizeof kPlate, "%d", &x) == 1 && x <= maxX)
                return true;
        }
        return false;
    };
    const int plateInCrop = kPlateInFrame.x - drawn.x1 * kFrameW / 1000;
    ASSERT_TRUE(Await([&] { return plateRead(0, plateInCrop + 10); })) << "the drawn lane never read the plate";

    // Saved, closed and opened again.
    Menu(ID_MENU_SAVE_PROJECT);
    peer.reset();
    prompts.Expect("message", "Close Current Project?", "yes");
    prompts.Expect("message", "Save Changes?", "no");
    Menu(ID_MENU_CLOSE_PROJECT);
    ASSERT_EQ(0u, TheProject.lanes.GetCount());
    // The log lines of the reads before the save go: the ones checked below come after the reopen.
    const fs::path logs = fs::path(start.path()) / "LPR_Logs";
    fs::remove_all(logs);
    FakeJournal::Clear();
    prompts.Expect("file", "Load Existing Project", folder + "/harbour.dpj");
    Menu(ID_MENU_LOAD_PROJECT);
    ASSERT_EQ(1u, TheProject.lanes.GetCount());
    EXPECT_EQ(drawn.x1, TheProject.lanes[0].X1);
    EXPECT_EQ(drawn.y2, TheProject.lanes[0].Y2);
    ASSERT_EQ(1u, TheProject.cameras.GetCount());

    // The reopened project made its own integrator from the file: that instance gets the plate.
    ASSERT_EQ(1u, TheProject.integrators.GetCount());
    EXPECT_EQ("Int1", TheProject.integrators[0].name);
    const std::vector<FakeCall> started = FakeJournal::CallsOf("integrator", "Start");
    ASSERT_EQ(1u, started.size());
    const int reloaded = started[0].instance;
    ServeCamera();
    if (HasFatalFailure()) return;
    StartSampling();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Await([&] { return plateRead(reloaded, plateInCrop + 10); })) << "the integrator never got the plate";

    TheProject.StopCameras();
    TheProject.StopLanes();
    bool logged = false;
    ASSERT_TRUE(fs::is_directory(logs));
    for (const fs::directory_entry& e : fs::directory_iterator(logs)) {
        if (e.path().filename().string().rfind("Berth_", 0) != 0) continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) logged |= line.find(kPlate) != std::string::npos;
    }
    EXPECT_TRUE(logged) << "no line of the lane's CSV log holds the plate";

    // Removing the camera takes its lane with it; the view shows "None".
    ChooseRow(frame->cameraDlg->list, CameraDlg::ID_LIST, 0);
    prompts.Expect("message", "Remove Camera?\nIts lanes are removed too: Berth", "yes");
    Click(frame->cameraDlg, CameraDlg::ID_REMOVE);
    EXPECT_EQ(0u, TheProject.cameras.GetCount());
    EXPECT_EQ(0u, TheProject.lanes.GetCount());
    EXPECT_EQ(0, frame->gestioneLane->list->GetItemCount());
    EXPECT_EQ("None", view->combo->GetValue());
    EXPECT_EQ(wxNOT_FOUND, view->combo->FindString("Quay"));
}
