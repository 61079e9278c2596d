// The camera pane and the streaming settings dialog on the fake camera: adding under the
// name and port rules, removing, renaming, streaming settings and sampling, each inside the
// halt of the project.
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "CameraDlg.h"
#include "CameraModDlg.h"
#include "DialogFixture.h"
#include "GrabThread.h"
#include "ParametriScheda.h"
#include "ViewFrame.h"

namespace {
// Clicks through the camera pane and the streaming dialog with synthetic events, then compares the
// global project, the journal of halts and the ids posted to the main window with what that one
// click should leave. Dialogs and messages open inside the click, so their answers are queued in
// prompts first, in the order in which they will appear. The tests tell refusals made before the
// project is halted from cancellations made after it: the first leave both journals empty, the
// second still show one halt and one resume.
const char* kDescription =
    "<CAMERAPLUGIN>\n<TITLE>Fake Video<\\TITLE>\n"
    "<PARAMETER>\n<NAME>URI:<\\NAME>\n<TYPE>STRING<\\TYPE>\n<DEFAULT><\\DEFAULT>\n<\\PARAMETER>\n"
    "<PARAMETER>\n<NAME>Password<\\NAME>\n<TYPE>PASSWORD<\\TYPE>\n<DEFAULT><\\DEFAULT>\n<\\PARAMETER>\n"
    "<\\CAMERAPLUGIN>\n";

class CameraPaneTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first because parent is used below. Without a ready wx environment
        // nothing is built and pane stays null.
        DialogTest::SetUp();
        if (!WxTestEnvironment::Ready()) return;
        // The title in this description, "Fake Video", is the caption under which the tests expect
        // the settings dialog.
        FakeScript::SetSettingsDescription("camera", kDescription);
        pane = new CameraDlg(parent);
        parent->SetClientSize(420, 700);
        pane->SetSize(420, 700);
    }
    void Click(int id) { ClickButton(pane, id); }
    void Select(int row) { SelectRow(pane->list, CameraDlg::ID_LIST, row); }
    // The bit rate is entered in kilobits per second and stored in bits: 1024 here becomes 1024000
    // in the camera.
    void Fill(const wxString& name, long port, long bitrateKbps = 1024)
    {
        pane->grid->SetPropertyValue("Name", name);
        pane->grid->SetPropertyValue("Port", port);
        pane->grid->SetPropertyValue("BITRATE", bitrateKbps);
    }
    // The generic dialog's answer to the add or modify: the address set, then "Update".
    void AnswerSettings(const wxString& address, const wxString& name = wxString())
    {
        // This only queues the answer; the lambda runs later, inside the click that opens the
        // dialog. By then address and name are out of scope, so they are captured by value.
        prompts.Expect("modal", "Fake Video", "", [address, name](wxDialog& d) {
            auto& p = static_cast<ParametriScheda&>(d);
            p.grid->SetPropertyValue("URI:", address);
            // The dialog has a name row when a camera is modified, not when one is added, so an
            // add may leave the name argument out.
            if (p.nameRowMode) p.grid->SetPropertyValue(p.nameRowLabel, name);
            p.WriteAnswer();
            // 1 is the modal result that accepts the dialog; the tests cancel it with 0.
            return 1;
        });
    }
    void AddLane(const wxString& name, const wxString& camera)
    {
        Lane l;
        l.id = TheProject.GetNextLaneId();
        l.name = name;
        // A lane refers to its camera by name, not by id, which is why renaming or removing a
        // camera has to go through the lanes too.
        l.camname = camera;
        l.lprlib = "FakeLPR";
        l.X2 = l.Y2 = 1000;
        l.shape = ShapeFromBox(0, 0, 1000, 1000);
        TheProject.lanes.Add(l);
    }
    // The names come in project order, so comparing the vector checks the positions as well as the
    // contents.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i)
            out.push_back(TheProject.cameras[i].name.ToStdString());
        return out;
    }
    // Called just before a step, so that the expectations after it see the effects of that step
    // alone.
    void ClearJournals()
    {
        halt.journal.clear();
        mainWindow.Clear();
    }

    CameraDlg* pane = nullptr;
    // The whole journal is compared with this, so a second halt or a resume that did not happen
    // fails the test as well.
    const std::vector<std::string> haltResume{"halt", "resume"};
};
}

TEST_F(CameraPaneTest, AddFollowsTheNameTypeAndPortRules)
{
    // This lane is here for the refusals further down: a new camera may not take the name of a
    // lane either, so "Lane1" is turned down although no camera has it.
    AddLane("Lane1", "Elsewhere");
    EXPECT_EQ((std::vector<std::string>{"Fake Camera=0"}),
              std::vector<std::string>{(pane->grid->GetPropertyByName("Type")->GetValueAsString() + "=0").ToStdString()});
    EXPECT_EQ(-1, pane->grid->GetPropertyByName("Port")->GetValue().GetLong());
    EXPECT_EQ("Half", pane->grid->GetPropertyByName("STREAMFRAMEDIM")->GetValueAsString());
    EXPECT_EQ("No", pane->grid->GetPropertyByName("AUTODISC")->GetValueAsString());

    // Two cameras without streaming: the port rule is for positive ports only.
    Fill("Cam1", -1);
    AnswerSettings("http://127.0.0.1:8080/a");
    Click(CameraDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Cam1"}), Names());
    const Camera& cam1 = TheProject.cameras[0];
    EXPECT_EQ(1, cam1.id);
    EXPECT_EQ(-1, cam1.port);
    EXPECT_EQ(1024000, cam1.bitrate);
    // FrameDim is the index of the choice in the grid: 1 is the default "Half" seen above, and 2
    // is "Quarter".
    EXPECT_EQ(1, cam1.FrameDim);
    EXPECT_EQ(10, cam1.FPS);
    EXPECT_EQ(0, cam1.sampling);
    ASSERT_NE(nullptr, cam1.plugin);
    EXPECT_TRUE(cam1.settings.Contains("<VALUE>http://127.0.0.1:8080/a<\\VALUE>"));
    // The plug-in must have been given the very text that the project keeps. Only the last call
    // counts, as earlier ones may precede the user's answer.
    const std::vector<FakeCall> set = FakeJournal::CallsOf("camera", "SetSettings");
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(std::string(cam1.settings.utf8_str()), set.back().args);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6091", "6099", "6098"}), mainWindow.Journal());
    EXPECT_EQ(1, pane->list->GetItemCount());
    EXPECT_EQ("Fake Camera", pane->list->GetItemText(0, 2));

    ClearJournals();
    Fill("Cam2", -1, 2048);
    AnswerSettings("http://127.0.0.1:8080/b");
    Click(CameraDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Cam1", "Cam2"}), Names());
    // 2048 kbit/s times 1000. The pane still holds the grid of the first add, so Fill sets name,
    // port and rate anew.
    EXPECT_EQ(2048000, TheProject.cameras[1].bitrate);
    EXPECT_EQ(2, TheProject.cameras[1].id);

    // Refusals before anything stops: no halt, nothing posted, nothing added.
    const struct {
        const char* name;
        long port;
        const char* warning;
    } refused[] = {
        {"Cam3", 0, "Streaming port not valid"},
        {"Cam3", 70000, "Streaming port not valid"},
        {"Lane1", -1, "Camera name needs to be unique"},
        {"Cam1", -1, "Camera name needs to be unique"},
        {"", -1, "Camera name not specified"},
        {"Cam 3", -1, "Camera name cannot contain spaces"},
        {"Cam/3", -1, "Camera name not valid"},
    };
    // Ports 0 and 70000 are refused while -1 passes, since -1 stands for no streaming. No settings
    // dialog is queued in any row: the check comes before it would open.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.warning);
        ClearJournals();
        Fill(r.name, r.port);
        prompts.Expect("message", r.warning, "ok");
        Click(CameraDlg::ID_ADD);
        EXPECT_EQ(2u, TheProject.cameras.GetCount());
        EXPECT_TRUE(halt.journal.empty());
        EXPECT_TRUE(mainWindow.Journal().empty());
    }

    // A positive port may be used once.
    Fill("Cam3", 8600);
    // The address is free text for the pane; "x" is accepted like a full URL.
    AnswerSettings("x");
    Click(CameraDlg::ID_ADD);
    ASSERT_EQ(3u, TheProject.cameras.GetCount());
    EXPECT_EQ(8600, TheProject.cameras[2].port);
    ClearJournals();
    // The name is new, so the port already held by Cam3 is the one reason left for a refusal.
    Fill("Cam4", 8600);
    prompts.Expect("message", "Streaming Port already assigned", "ok");
    Click(CameraDlg::ID_ADD);
    EXPECT_EQ(3u, TheProject.cameras.GetCount());

    // The dialog cancelled: nothing added, but the project was halted and resumed.
    ClearJournals();
    Fill("Cam4", -1);
    prompts.Expect("modal", "Fake Video", "0");
    Click(CameraDlg::ID_ADD);
    EXPECT_EQ(3u, TheProject.cameras.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    // No type chosen: warned, then halted, no such plug-in, resumed.
    ClearJournals();
    // With its choices gone the property has no type to give. The warning does not end the add: it
    // goes on to the halt, finds no plug-in and shows a second message. This comes last because
    // the choices are not put back.
    pane->grid->GetPropertyByName("Type")->SetChoices(wxPGChoices());
    Fill("Cam4", -1);
    prompts.Expect("message", "Camera type not specified", "ok");
    prompts.Expect("message", "Camera not present", "ok");
    Click(CameraDlg::ID_ADD);
    EXPECT_EQ(3u, TheProject.cameras.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(CameraPaneTest, AnOwnDialogDecidesWhetherTheCameraIsAdded)
{
    // The last argument is the answer of the plug-in's own dialog: 0 declines, 1 accepts. No
    // prompt is queued, as the generic dialog does not open in this mode.
    FakeScript::SetOwnDialog("camera", true, 0);
    Fill("Own1", -1);
    // Taken before the click and compared after it, so objects that already existed do not disturb
    // the check.
    const int live = FakeJournal::LiveObjects();
    FakeJournal::Clear();
    Click(CameraDlg::ID_ADD);
    EXPECT_TRUE(Names().empty());
    // The instance made for the declined dialog was stopped, released and freed.
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    EXPECT_EQ((std::vector<std::string>{"ShowSettings", "Stop", "Release"}), FakeJournal::Ops("camera"));
    FakeScript::SetOwnDialog("camera", true, 1);
    // Fill is not called again: a declined add leaves the entries in the grid, and the second
    // click adds "Own1" from them.
    Click(CameraDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Own1"}), Names());
    // The plug-in's dialog wrote no values here, so the stored settings are the description as it
    // was scripted.
    EXPECT_EQ(wxString::FromUTF8(kDescription), TheProject.cameras[0].settings);
    // The journal has not been cleared between the two clicks, so it holds the declined call and
    // the accepted one.
    EXPECT_EQ(2u, FakeJournal::CallsOf("camera", "ShowSettings").size());
}

TEST_F(CameraPaneTest, RemoveAsksNamingTheLanesAndRemovesOnlyOnYes)
{
    Fill("Cam1", -1);
    AnswerSettings("a");
    Click(CameraDlg::ID_ADD);
    AddLane("North", "Cam1");
    AddLane("South", "Cam1");
    // No camera is called CamX. This lane must stay out of the question below and survive the
    // removal.
    AddLane("Other", "CamX");
    pane->RefreshList();
    {
        // SelectionMutex guards the viewed camera's id. It is held for this write alone, because
        // the removal below changes the same field.
        wxMutexLocker l(SelectionMutex);
        TheProject.viewedCameraId = 1;
    }

    ClearJournals();
    Select(0);
    // The question is asked while the project is halted, so even "no" leaves a halt and a resume
    // behind.
    prompts.Expect("message", "Remove Camera?\nIts lanes are removed too: North, South", "no");
    Click(CameraDlg::ID_REMOVE);
    EXPECT_EQ(1u, TheProject.cameras.GetCount());
    EXPECT_EQ(3u, TheProject.lanes.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098", "6099"}), mainWindow.Journal());
    EXPECT_EQ("Warning!", prompts.Asked().back().caption);

    // The live view shows the camera's last picture until it is removed.
    auto* view = new ViewFrame(parent);
    // Draws the view into an 80 x 60 bitmap and returns the pixel in its middle.
    auto centre = [view] {
        wxBitmap bmp(80, 60, 24);
        {
            // The inner block ends the DC before the bitmap is converted; until then the bitmap is
            // still selected into it.
            wxMemoryDC dc(bmp);
            view->Render(dc, 80, 60);
        }
        const wxImage img = bmp.ConvertToImage();
        return wxColour(img.GetRed(40, 30), img.GetGreen(40, 30), img.GetBlue(40, 30));
    };
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        // 48 rows by 64 columns has the 4:3 shape of the 80 x 60 bitmap. The channels are in RGB
        // order, not OpenCV's usual BGR: the first value, 200, comes back as red.
        TheProject.cameraViewRing[0] = cv::Mat(48, 64, CV_8UC3, cv::Scalar(200, 40, 60));
        // With the index at 1 the view draws slot 0, the one before it.
        TheProject.cameraViewIndex = 1;
    }
    EXPECT_EQ(wxColour(200, 40, 60), centre());

    ClearJournals();
    Select(0);
    prompts.Expect("message", "Remove Camera?\nIts lanes are removed too: North, South", "yes");
    Click(CameraDlg::ID_REMOVE);
    EXPECT_EQ(*wxBLACK, centre()) << "the removed camera's picture is gone from the live view";
    EXPECT_EQ(0u, TheProject.cameras.GetCount());
    ASSERT_EQ(1u, TheProject.lanes.GetCount());
    EXPECT_EQ("Other", TheProject.lanes[0].name);
    // The viewed camera was the one removed, so the id must fall back to -1 rather than name a
    // camera that is gone.
    EXPECT_EQ(-1, TheProject.viewedCameraId);
    EXPECT_EQ((std::vector<std::string>{"6091", "6098", "6099"}), mainWindow.Journal());
    EXPECT_EQ(0, pane->list->GetItemCount());
    ExpectLocksFree();
}

TEST_F(CameraPaneTest, ModifyRenamesWithItsLanesAndReShowsARefusedName)
{
    Fill("Cam1", -1);
    AnswerSettings("a");
    Click(CameraDlg::ID_ADD);
    Fill("Cam2", -1);
    AnswerSettings("b");
    Click(CameraDlg::ID_ADD);
    AddLane("North", "Cam1");

    // Cancelled: nothing changes, yet the project went through its halt.
    ClearJournals();
    Select(0);
    // The answer "0" cancels the dialog.
    prompts.Expect("modal", "Fake Video", "0");
    Click(CameraDlg::ID_MODIFY_PARAMETERS);
    EXPECT_EQ((std::vector<std::string>{"Cam1", "Cam2"}), Names());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    // An empty name and a taken one are refused and the dialog shown again with the input
    // kept; then the rename goes through, and the lane follows.
    ClearJournals();
    Select(0);
    // One click runs through three dialogs and two messages, queued here in that order: the empty
    // name is refused, then "Cam2" because the other camera has it, then "Cam9" is accepted. It
    // all happens within a single halt.
    AnswerSettings("c", "");
    prompts.Expect("message", "Camera name not specified", "ok");
    prompts.Expect("modal", "Fake Video", "", [](wxDialog& d) {
        auto& p = static_cast<ParametriScheda&>(d);
        // The dialog must come back with the refused input, not with the stored "Cam1" and "a".
        EXPECT_EQ("", p.grid->GetPropertyByName("Camera name")->GetValueAsString());
        EXPECT_EQ("c", p.grid->GetPropertyByName("URI:")->GetValueAsString());
        p.grid->SetPropertyValue("Camera name", "Cam2");
        p.WriteAnswer();
        return 1;
    });
    prompts.Expect("message", "Camera name needs to be unique", "ok");
    AnswerSettings("d", "Cam9");
    Click(CameraDlg::ID_MODIFY_PARAMETERS);
    EXPECT_EQ((std::vector<std::string>{"Cam9", "Cam2"}), Names());
    EXPECT_EQ("Cam9", TheProject.lanes[0].camname);
    // The address of the last, accepted dialog counts; the "c" of the refused rounds must not
    // remain.
    EXPECT_TRUE(TheProject.cameras[0].settings.Contains("<VALUE>d<\\VALUE>"));
    EXPECT_EQ(std::string(TheProject.cameras[0].settings.utf8_str()),
              FakeJournal::CallsOf("camera", "SetSettings").back().args);
    EXPECT_EQ((std::vector<std::string>{"roi1", "6091", "6098"}), mainWindow.Journal());
    EXPECT_EQ(haltResume, halt.journal);
    // The list was rebuilt: nothing is selected any more.
    EXPECT_EQ(-1, pane->selectedId);
    ExpectLocksFree();
}

TEST_F(CameraPaneTest, StreamingSettingsRoundTripAndPortRules)
{
    Camera a, b;
    a.id = 1;
    a.name = "A";
    a.port = 8600;
    a.bitrate = 1024000;
    a.FPS = 12;
    a.FrameDim = 2;
    a.AutoDiscovery = 1;
    b.id = 2;
    b.name = "B";
    b.port = 8601;
    b.bitrate = 500000;
    TheProject.cameras.Add(a);
    TheProject.cameras.Add(b);
    // Taken after both cameras are in the array. The dialog works on this reference, so its
    // changes are read straight from the project.
    Camera& cam = TheProject.cameras[0];
    {
        CameraModDlg dlg(parent, "noname", wxDefaultPosition, wxDefaultSize, cam);
        // The pane's part of this test finds the dialog by this caption.
        EXPECT_EQ("Add ROI", dlg.GetTitle());
        wxPropertyGrid* g = dlg.grid;
        EXPECT_EQ(1024, g->GetPropertyByName("BITRATE")->GetValue().GetLong());
        EXPECT_EQ(8600, g->GetPropertyByName("Port")->GetValue().GetLong());
        EXPECT_EQ("Yes", g->GetPropertyByName("AUTODISC")->GetValueAsString());
        EXPECT_EQ("Quarter", g->GetPropertyByName("STREAMFRAMEDIM")->GetValueAsString());
        // Cleared so that the 1024000 expected below can only have been written by the dialog:
        // 1024 from the grid times 1000.
        cam.bitrate = 0;
        // Confirming its own port never conflicts; the bit rate goes back in bits per second.
        wxCommandEvent update(wxEVT_BUTTON, CameraModDlg::ID_UPDATE);
        // The handler is called directly, without showing the dialog, so the same dialog can be
        // updated several times in a row.
        dlg.ProcessWindowEvent(update);
        EXPECT_EQ(1024000, cam.bitrate);
        EXPECT_EQ(8600, cam.port);
        EXPECT_EQ(12, cam.FPS);
        EXPECT_EQ(2, cam.FrameDim);
        EXPECT_EQ(1, cam.AutoDiscovery);

        // 8601 belongs to camera B. A refused update must leave the camera's own 8600 in place.
        g->SetPropertyValue("Port", 8601L);
        prompts.Expect("message", "Streaming Port already assigned", "ok");
        dlg.ProcessWindowEvent(update);
        EXPECT_EQ(8600, cam.port);
        // One above 65535, the highest port number there is.
        g->SetPropertyValue("Port", 65536L);
        prompts.Expect("message", "Streaming port not valid", "ok");
        dlg.ProcessWindowEvent(update);
        EXPECT_EQ(8600, cam.port);
        // Port 0 is stored here (the pane's Add refuses it).
        g->SetPropertyValue("Port", 0L);
        g->SetPropertyValue("AUTODISC", 0L);
        dlg.ProcessWindowEvent(update);
        EXPECT_EQ(0, cam.port);
        EXPECT_EQ(0, cam.AutoDiscovery);
    }
    // Through the pane: Exit changes nothing, the project is halted and resumed.
    pane->RefreshList();
    Select(1);
    ClearJournals();
    prompts.Expect("modal", "Add ROI", "", [](wxDialog& d) {
        auto& m = static_cast<CameraModDlg&>(d);
        // The new port is typed into the grid but the dialog ends with 0, so B must keep 8601.
        m.grid->SetPropertyValue("Port", 9000L);
        return 0;
    });
    Click(CameraDlg::ID_MODIFY_STREAMING);
    EXPECT_EQ(8601, TheProject.cameras[1].port);
    EXPECT_EQ(haltResume, halt.journal);
    // At a height of 400 the grid takes 354, one pixel is left free, and two buttons of 22 end at
    // 399.
    const CameraModDlg::Rects r = CameraModDlg::LayoutRects(300, 400);
    EXPECT_EQ(wxRect(0, 0, 300, 354), r.grid);
    EXPECT_EQ(wxRect(0, 355, 300, 22), r.update);
    EXPECT_EQ(wxRect(0, 377, 300, 22), r.exit);
}

TEST_F(CameraPaneTest, SamplingStartsAndStopsTheSelectedCamera)
{
    Fill("Cam1", -1);
    AnswerSettings("a");
    Click(CameraDlg::ID_ADD);
    // The list was rebuilt: no camera is selected.
    prompts.Expect("message", "Camera nont selected", "ok");
    Click(CameraDlg::ID_START);
    EXPECT_FALSE(pane->startButton->IsEnabled());
    EXPECT_FALSE(pane->stopButton->IsEnabled());

    Select(0);
    // An idle camera offers Start alone, a sampling one Stop alone, and without a selection both
    // are off.
    EXPECT_TRUE(pane->startButton->IsEnabled());
    EXPECT_FALSE(pane->stopButton->IsEnabled());
    Click(CameraDlg::ID_START);
    Camera& cam = TheProject.cameras[0];
    EXPECT_EQ(1, cam.sampling);
    EXPECT_NE(nullptr, cam.grabThread);
    EXPECT_FALSE(pane->startButton->IsEnabled());
    EXPECT_TRUE(pane->stopButton->IsEnabled());
    Click(CameraDlg::ID_STOP);
    EXPECT_EQ(0, cam.sampling);
    // Checked right after the click without any waiting: the handler returns only when the grab
    // thread is no longer held by the camera.
    EXPECT_EQ(nullptr, cam.grabThread);
    EXPECT_TRUE(pane->startButton->IsEnabled());
    const std::vector<std::string> ops = FakeJournal::Ops("camera");
    // Only the tail is compared, as the journal also holds the calls made while adding and
    // starting. The plug-in is stopped before it is released.
    EXPECT_EQ((std::vector<std::string>{"Stop", "Release"}), std::vector<std::string>(ops.end() - 2, ops.end()));
    ExpectLocksFree();
}

TEST_F(CameraPaneTest, LayoutOfThePane)
{
    // The add button ends at 167 and the list runs from 170 to 282, with gaps of three pixels
    // around it; the last button ends at 399 of 400.
    const CameraDlg::Rects r = CameraDlg::LayoutRects(250, 400);
    EXPECT_EQ(wxRect(0, 0, 250, 140), r.grid);
    EXPECT_EQ(wxRect(0, 142, 250, 25), r.add);
    EXPECT_EQ(wxRect(0, 170, 250, 112), r.list);
    EXPECT_EQ(wxRect(0, 285, 250, 22), r.start);
    EXPECT_EQ(wxRect(0, 377, 250, 22), r.remove);
    // Too small for the list: it gets no height rather than a negative one.
    EXPECT_EQ(0, CameraDlg::LayoutRects(250, 100).list.height);
}
