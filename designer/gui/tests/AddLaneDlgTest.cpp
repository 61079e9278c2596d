// The add-lane dialog on the fake plug-ins: its rows, the refusals in their order (nothing
// halted, nothing added, no lock left), and a successful add with its halt, file and messages.
#include <fstream>
#include <iterator>
#include <wx/button.h>
#include <wx/propgrid/propgrid.h>

#include "AddLaneDlg.h"
#include "CameraRunControl.h"
#include "DialogFixture.h"
#include "RecordCodec.h"

namespace {

// Fixture with a project in which every kind of clash can be provoked: two cameras, a lane, a
// trigger and an integrator, with names and ids that the tests then type into the dialog. The
// dialog is not run modally; tests set grid rows, click a button and read the return code and the
// project.
class AddLaneTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Without a usable wx environment the dialog is never created, so dlg stays null and
        // TearDown has to check it.
        if (!WxTestEnvironment::Ready()) return;
        {
            // The inner block releases the site settings before the dialog is built further down.
            wxMutexLocker l(TheProject.siteSettingsMutex);
            TheProject.siteSettings.placeName = "Harbour";
        }
        // Gate owns port 8554, which the refusal table tries to reuse; Dock has -1, meaning no
        // port to clash with.
        AddCamera("Gate", 1, 8554);
        AddCamera("Dock", 2, -1);
        Lane existing;
        existing.name = "Old";
        existing.id = 1;
        existing.port = 8600;
        existing.lprlib = "FakeLPR";
        existing.camname = "Nowhere";
        existing.X2 = existing.Y2 = 1000;
        existing.shape = ShapeFromBox(0, 0, 1000, 1000);
        existing.BufferLen = 5;
        TheProject.lanes.Add(existing);
        Trigger t;
        t.name = "Loop";
        t.id = 4;
        TheProject.triggers.Add(t);
        Integrator in;
        in.name = "Entry";
        in.id = 3;
        TheProject.integrators.Add(in);
        // Built last, because the dialog takes its choices and the proposed id from the lists
        // filled above: the lane with id 1 makes the new one start at 2.
        dlg = new AddLaneDlg(parent);
        dlg->SetSize(320, 700);
    }
    void TearDown() override
    {
        // A wx dialog is ended with Destroy rather than delete, and before the base fixture takes
        // down what it was built on.
        if (dlg) dlg->Destroy();
        dlg = nullptr;
        DialogTest::TearDown();
    }
    // The camera gets a fake plug-in but is not started; a test that needs a running one calls
    // CameraStart itself.
    void AddCamera(const wxString& name, int id, int port)
    {
        Camera c;
        c.name = name;
        c.id = id;
        c.port = port;
        c.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
        TheProject.cameras.Add(c);
    }
    void Click(int id) { ClickButton(dlg, id); }
    // Sets the row from code instead of through its editor. A choice row takes the value of the
    // choice, not its position: 2L in CAMERASEL is the camera with id 2, Dock, although it stands
    // at position 1.
    void Set(const char* row, const wxVariant& value) { dlg->grid->SetPropertyValue(row, value); }
    // The text as displayed, so a choice row gives its label, such as "Gate", and not its number.
    wxString Shown(const char* row) { return dlg->grid->GetPropertyByName(row)->GetValueAsString(); }
    std::vector<std::string> LaneNames()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) out.push_back(TheProject.lanes[i].name.ToStdString());
        return out;
    }
    // Read in binary so that the decoder gets the bytes unchanged. A file that does not exist
    // gives an empty string.
    std::string LanesFile()
    {
        std::ifstream in(folder.file("lanes.dat"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    AddLaneDlg* dlg = nullptr;
};

}  // namespace

TEST_F(AddLaneTest, OffersTheNewLaneRowsWithTheirInitialValues)
{
    EXPECT_EQ("Add ROI", dlg->GetTitle());
    EXPECT_EQ(2, dlg->grid->GetPropertyByName("ROI ID")->GetValue().GetLong());   // the next free lane id
    EXPECT_EQ("0,0; 1000, 0; 1000, 1000; 0, 1000", Shown("Shape"));
    EXPECT_EQ(5, dlg->grid->GetPropertyByName("BufferLen")->GetValue().GetLong());
    EXPECT_EQ(-1, dlg->grid->GetPropertyByName("STRPORT")->GetValue().GetLong());
    EXPECT_EQ("Half", Shown("STREAMFRAMEDIM"));
    EXPECT_EQ("No", Shown("AUTODISC"));
    EXPECT_EQ("No", Shown("CREATELOG"));
    EXPECT_EQ("FakeLPR", Shown("LPR Type"));
    EXPECT_EQ("Gate", Shown("CAMERASEL"));
    EXPECT_NE(nullptr, dlg->grid->GetPropertyByName("PROPADDROI"));
    EXPECT_NE(nullptr, dlg->grid->GetPropertyByName("CAMERA_"));

    const wxPGChoices& cams = dlg->grid->GetPropertyByName("CAMERASEL")->GetChoices();
    ASSERT_EQ(2u, cams.GetCount());
    // The choice carries the camera's id, so the second entry holds 2 for Dock.
    EXPECT_EQ(2, cams.GetValue(1));
    const wxPGChoices& triggers = dlg->grid->GetPropertyByName("Trigger")->GetChoices();
    ASSERT_EQ(2u, triggers.GetCount());
    EXPECT_EQ("No trigger", triggers.GetLabel(0));
    // The entry for no trigger comes first with -1, which keeps it apart from real ids such as the
    // 4 below.
    EXPECT_EQ(-1, triggers.GetValue(0));
    EXPECT_EQ(4, triggers.GetValue(1));
    const wxPGChoices& gates = dlg->grid->GetPropertyByName("Gate")->GetChoices();
    ASSERT_EQ(2u, gates.GetCount());
    EXPECT_EQ("No Lane", gates.GetLabel(0));
    EXPECT_EQ(3, gates.GetValue(1));

    // Worked from a height of 700: grid 649, gap 1, add button 24, gap 1, cancel button 24, and 1
    // left at the bottom.
    const AddLaneDlg::Rects r = AddLaneDlg::LayoutRects(320, 700);
    EXPECT_EQ(wxRect(0, 0, 320, 649), r.grid);
    EXPECT_EQ(wxRect(0, 650, 320, 24), r.add);
    EXPECT_EQ(wxRect(0, 675, 320, 24), r.cancel);
}

TEST_F(AddLaneTest, RefusalsComeInTheirOrderAndChangeNothing)
{
    // The default shape as the dialog writes it back. It differs from the initial text in its
    // first blank and the trailing one, so a rewritten row can be told from an untouched one.
    const char* kCorners = "0, 0; 1000, 0; 1000, 1000; 0, 1000 ";
    // Rows not listed keep valid values, so only the listed ones cause the refusal. The first case
    // breaks two rules to pin down which is reported. shapeAfter also shows the order: port, frame
    // rate, buffer and shape text are refused before the shape is written back, names, ids and the
    // remaining checks after it. In the flat box, "100; 200" reads as the points 100,0 and 200,0,
    // which has no height.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, wxVariant>> rows;
        const char* text;
        const char* shapeAfter;   // null: the shape as typed; else as read and written back
    } cases[] = {
        {"a camera's port beats a bad frame rate", {{"STRPORT", 8554L}, {"STREAMFPS", 0L}}, "Streaming port already assigned to Gate",
         nullptr},
        {"another lane's port", {{"STRPORT", 8600L}}, "Streaming port already assigned to another lane", nullptr},
        {"frame rate with a port", {{"STRPORT", 9100L}, {"STREAMFPS", 0L}}, "Unvalid Streaming Frame Rate", nullptr},
        {"a port that cannot be served", {{"STRPORT", 70000L}}, "Streaming port not valid", nullptr},
        {"buffer of one", {{"BufferLen", 1L}}, "Invalid images buffer length", nullptr},
        {"unreadable shape", {{"Shape", "10,20,30; 100,100"}}, "ROI shape not valid", nullptr},
        {"no name", {{"ROI Name", ""}}, "ROI Name not specified", kCorners},
        {"a blank in the name", {{"ROI Name", "New Lane"}}, "ROI Name cannot contain spaces", kCorners},
        {"a camera's name", {{"ROI Name", "Gate"}}, "ROI Name needs to be unique", kCorners},
        {"a trigger's name", {{"ROI Name", "Loop"}}, "ROI Name needs to be unique", kCorners},
        {"a lane's name", {{"ROI Name", "Old"}}, "ROI Name needs to be unique", kCorners},
        {"negative id", {{"ROI ID", -1L}}, "ID not specified", kCorners},
        {"a lane's id", {{"ROI ID", 1L}}, "Id already exists", kCorners},
        {"a flat box", {{"Shape", "100; 200"}}, "ROI not valid", "100, 0; 200, 0 "},
        {"outside the frame", {{"Shape", "0,0; 1001,500"}}, "ROI not valid", "0, 0; 1001, 500 "},
        {"max height below min", {{"MaxCar", 17L}}, "LPR Configuration not valid", kCorners},
        {"negative delta", {{"DROIX", -1L}}, "LPR Configuration not valid", kCorners},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case, or bad values from the previous one would still be in the
        // grid.
        dlg->Destroy();
        dlg = new AddLaneDlg(parent);
        Set("ROI Name", "North");
        for (const auto& row : c.rows) Set(row.first, row.second);
        // Taken before the click, since the click may rewrite the row.
        const wxString typedShape = Shown("Shape");
        // The answer is queued before the click because the message appears while the click is
        // being handled; nothing pending afterwards proves that it was shown.
        prompts.Expect("message", c.text, "ok");
        Click(AddLaneDlg::ID_ADD);
        EXPECT_EQ(0u, prompts.Pending());
        EXPECT_TRUE(halt.journal.empty());
        EXPECT_TRUE(mainWindow.Journal().empty());
        EXPECT_EQ((std::vector<std::string>{"Old"}), LaneNames());
        EXPECT_FALSE(wxFileExists(folder.wx() + "/lanes.dat"));
        EXPECT_EQ(c.shapeAfter ? wxString(c.shapeAfter) : typedShape, Shown("Shape"));
        // A successful add would have set 1.
        EXPECT_EQ(0, dlg->GetReturnCode());
        ExpectLocksFree();
    }
}

// Names are compared with case: "gate" passes here, while "Gate" is refused in the table above.
TEST_F(AddLaneTest, ANamedCaseDifferentFromAnItemIsAccepted)
{
    Set("ROI Name", "gate");
    Click(AddLaneDlg::ID_ADD);
    EXPECT_EQ((std::vector<std::string>{"Old", "gate"}), LaneNames());
    EXPECT_EQ(1, dlg->GetReturnCode());
}

TEST_F(AddLaneTest, AnAddHaltsAppendsWritesTheFileAndResumes)
{
    // A sampling camera is stopped by the add and stays stopped.
    Camera& gate = TheProject.cameras[0];
    gate.sampling = 1;
    CameraStart(gate, &mainWindow);
    // Without a running grab thread here, the null check after the add would prove nothing.
    ASSERT_NE(nullptr, gate.grabThread);
    {
        wxMutexLocker l(SelectionMutex);
        // The selected lane is set to the existing one so that the test can see that adding
        // another does not move the selection.
        TheProject.shownLaneId = 1;
    }
    Set("ROI Name", "North");
    Set("BufferLen", 7L);
    // The doubled semicolon leaves an empty point, which is skipped: three corners are expected.
    Set("Shape", "700,100; 900,400;; 120,950");
    Set("STRPORT", 9200L);
    Set("AUTODISC", 1L);
    Set("STREAMFPS", 12L);
    Set("BITRATE", 2048L);
    Set("STREAMFRAMEDIM", 2L);
    Set("MinCar", 5L);
    // Equal heights are allowed; only a maximum below the minimum is refused.
    Set("MaxCar", 5L);
    Set("DROIX", 0L);
    Set("DROIY", 30L);
    Set("CREATELOG", 1L);
    Set("CAMERASEL", 2L);
    Set("Trigger", 4L);
    Set("Gate", 3L);
    // Drops earlier messages so that only those of the add are compared.
    mainWindow.Clear();
    Click(AddLaneDlg::ID_ADD);

    EXPECT_EQ(1, dlg->GetReturnCode());
    EXPECT_EQ((std::vector<std::string>{"halt", "resume"}), halt.journal);
    // The lane list changed before the configuration message of the resume.
    EXPECT_EQ((std::vector<std::string>{"6094", "6098"}), mainWindow.Journal());
    EXPECT_EQ(0, gate.sampling);
    EXPECT_EQ(nullptr, gate.grabThread);
    {
        wxMutexLocker l(SelectionMutex);
        EXPECT_EQ(1, TheProject.shownLaneId);
    }
    ASSERT_EQ((std::vector<std::string>{"Old", "North"}), LaneNames());
    const Lane& lane = TheProject.lanes[1];
    EXPECT_EQ(2, lane.id);
    EXPECT_EQ(7, lane.BufferLen);
    EXPECT_EQ((ShapeList{{700, 100}, {900, 400}, {120, 950}}), lane.shape);
    // The bounding box of the polygon: the smallest x is 120 and y 100, the largest x 900 and y
    // 950.
    EXPECT_EQ((std::vector<int>{120, 100, 900, 950}), (std::vector<int>{lane.X1, lane.Y1, lane.X2, lane.Y2}));
    EXPECT_EQ(9200, lane.port);
    EXPECT_EQ(1, lane.AutoDiscovery);
    EXPECT_EQ(12, lane.FPS);
    // The row is in thousands: 2048 is stored as 2048000.
    EXPECT_EQ(2048000, lane.bitrate);
    EXPECT_EQ(2, lane.FrameDim);
    EXPECT_EQ(0, lane.DROIX);
    EXPECT_EQ(30, lane.DROIY);
    EXPECT_EQ(1, lane.CreateLogs);
    // The lane refers to its camera, trigger and integrator by name, so the chosen ids 2, 4 and 3
    // end up as names.
    EXPECT_EQ("Dock", lane.camname);
    EXPECT_EQ("Loop", lane.trigname);
    EXPECT_EQ("Entry", lane.intname);
    EXPECT_EQ("FakeLPR", lane.lprlib);
    // No row was set for this; it is the place name from the site settings.
    EXPECT_EQ("Harbour", lane.place);
    EXPECT_EQ(0, lane.UseTemplate);
    // The grid shows the polygon as it was read.
    EXPECT_EQ("700, 100; 900, 400; 120, 950 ", Shown("Shape"));

    std::vector<Lane> stored;
    ASSERT_TRUE(DecodeLanes(LanesFile(), stored));
    ASSERT_EQ(2u, stored.size());
    EXPECT_EQ("North", stored[1].name);
    EXPECT_EQ(2048000, stored[1].bitrate);
    // Written before the lanes started (their start raises heights up to 10 to 10).
    EXPECT_EQ(5, stored[1].HMIN);
    EXPECT_EQ(5, stored[1].HMAX);
    EXPECT_EQ(lane.shape, stored[1].shape);
    ExpectLocksFree();
}

TEST_F(AddLaneTest, UntouchedItemChoicesNameNoItem)
{
    // No trigger or integrator has the id 0 the two choices start on.
    Set("ROI Name", "North");
    Click(AddLaneDlg::ID_ADD);
    ASSERT_EQ(2u, TheProject.lanes.GetCount());
    const Lane& lane = TheProject.lanes[1];
    // Checked by lookup, so the test does not depend on what text an unmatched choice leaves in
    // the lane.
    EXPECT_EQ(nullptr, TheProject.GetTriggerByName(lane.trigname));
    EXPECT_EQ(nullptr, TheProject.GetIntegratorByName(lane.intname));
    EXPECT_EQ("Gate", lane.camname);
}

TEST_F(AddLaneTest, AnLprPositionOutsideTheListFallsBackToPlateReader)
{
    // The row's own choices are replaced to get a position beyond the loaded readers into the
    // dialog.
    wxPGChoices c;
    c.Add("Gone", 99);
    dlg->grid->GetPropertyByName("LPR Type")->SetChoices(c);
    Set("LPR Type", 99L);
    Set("ROI Name", "North");
    Click(AddLaneDlg::ID_ADD);
    ASSERT_EQ(2u, TheProject.lanes.GetCount());
    EXPECT_EQ("PlateReader", TheProject.lanes[1].lprlib);
}

TEST_F(AddLaneTest, CancelEndsWithZeroAndChangesNothing)
{
    // A valid name, so that an add would have succeeded and only the cancel explains the unchanged
    // list.
    Set("ROI Name", "North");
    Click(AddLaneDlg::ID_CANCEL);
    EXPECT_EQ(0, dlg->GetReturnCode());
    EXPECT_EQ(1u, TheProject.lanes.GetCount());
    EXPECT_TRUE(halt.journal.empty());
}

TEST_F(AddLaneTest, AProjectWithoutCamerasOffersNoCamera)
{
    // The dialog has to be rebuilt after the cameras are removed, as its choices are filled when
    // it is created.
    dlg->Destroy();
    TheProject.RemoveCamera(1);
    TheProject.RemoveCamera(2);
    dlg = new AddLaneDlg(parent);
    EXPECT_EQ(0u, dlg->grid->GetPropertyByName("CAMERASEL")->GetChoices().GetCount());
    Set("ROI Name", "North");
    Click(AddLaneDlg::ID_ADD);
    ASSERT_EQ(2u, TheProject.lanes.GetCount());
    // A missing camera is no reason to refuse; the lane is added with an empty camera name.
    EXPECT_EQ("", TheProject.lanes[1].camname);
}

// Dragged small while shown, each size laid out by GTK: the grid gives way once it has no
// room for a row (GTK cannot fit its scroll bar in less and complains) and comes back with it.
TEST_F(AddLaneTest, ShrunkWhileShownTheGridGivesWayAndComesBack)
{
    dlg->Show();
    // By the layout checked earlier, the buttons and gaps take 51 of the height. At 500 the grid
    // has 449 left, at 40 nothing.
    const wxSize full(320, 500), small(120, 40);
    // Passed to both resizes, so the sizes on the way are checked and not just the two ends.
    const auto noneTooSmall = [this] { toolkit::ExpectScrolledHiddenOrARowTall(dlg); };
    toolkit::ResizeStepByStep(dlg, full, small, 12, noneTooSmall);
    EXPECT_FALSE(dlg->grid->IsShown());
    toolkit::ResizeStepByStep(dlg, small, full, 1, noneTooSmall);
    EXPECT_TRUE(dlg->grid->IsShown());
    dlg->Hide();
}
