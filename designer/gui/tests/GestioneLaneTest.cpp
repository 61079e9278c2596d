// The lane editing pane on the fake plug-ins: choosing a lane loads the grid, "Save Changes"
// refuses in its order (halted and resumed, nothing changed, nothing told) or changes the
// lane in memory, "Remove ROI" asks first, the item choices follow renames by id, and a
// polygon drawn in the live view reaches the grid.
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "DialogFixture.h"
#include "GestioneLane.h"
#include "LaneDlg.h"
#include "LaneSettings.h"
#include "ViewFrame.h"

namespace {

// Most tests start from the records that SetUp puts into TheProject and from a pane built after
// them, so its list and choices come from known data. They send a row choice or a button press as
// an event, set grid rows directly, and then compare the lane records, the halts noted in
// halt.journal and the messages noted by mainWindow. Choosing a row sends a message of its own, so
// where only the click matters the journals are cleared between the two. Data shared with other
// threads is touched under its mutex in a short scope, released before the pane runs.
class LanePaneTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A skip or return in the base SetUp ends only that function, so readiness is asked again
        // before any window is made.
        if (!WxTestEnvironment::Ready()) return;
        {
            // The site name comes back later as the place of a saved lane, so it must be set
            // before a test saves.
            wxMutexLocker l(TheProject.siteSettingsMutex);
            TheProject.siteSettings.placeName = "Harbour";
        }
        AddCamera("Gate", 1);
        AddCamera("Dock", 2);
        Trigger t;
        t.name = "Loop";
        t.id = 4;
        TheProject.triggers.Add(t);
        // Ids 3 and 5 differ from the positions 0 and 1, so code that mixes up a choice's value
        // with its index fails the tests.
        for (auto [name, id] : {std::pair<const char*, int>{"Entry", 3}, {"Exit", 5}}) {
            Integrator in;
            in.name = name;
            in.id = id;
            TheProject.integrators.Add(in);
        }
        AddLane("North", 1, "Gate", "Loop", "Entry", 8600);
        // South names a trigger that no record has and keeps port -1, which gives the fallback
        // entry and a port for North to duplicate.
        AddLane("South", 2, "Dock", "NoSuchTrigger", "Exit", -1);
        pane = new GestioneLane(parent);
        parent->SetClientSize(420, 700);
        pane->SetSize(420, 700);
    }
    void AddCamera(const wxString& name, int id)
    {
        Camera c;
        c.name = name;
        c.id = id;
        c.port = -1;
        c.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
        TheProject.cameras.Add(c);
    }
    void AddLane(const wxString& name, int id, const wxString& camera, const wxString& trigger,
                 const wxString& integrator, int port)
    {
        Lane l;
        l.name = name;
        l.id = id;
        l.camname = camera;
        l.trigname = trigger;
        l.intname = integrator;
        l.port = port;
        l.lprlib = "FakeLPR";
        // The box below matches these points: x runs from 100 to 900 and y from 100 to 800.
        l.shape = ShapeList{{100, 100}, {900, 120}, {500, 800}};
        l.X1 = 100;
        l.Y1 = 100;
        l.X2 = 900;
        l.Y2 = 800;
        l.HMIN = 12;
        l.HMAX = 40;
        l.DROIX = 10;
        l.DROIY = 20;
        l.BufferLen = 6;
        l.FPS = 8;
        // The lane holds the full rate while the grid works in thousands: 1500000 here is 1500 in
        // the BITRATE row.
        l.bitrate = 1500000;
        l.FrameDim = 2;
        l.AutoDiscovery = 1;
        TheProject.lanes.Add(l);
    }
    void Click(int id) { ClickButton(pane, id); }
    // SelectRow only sends the event and does not move the control's own highlight. The pending
    // events then run, so the grid is loaded when this returns.
    void Select(int row)
    {
        SelectRow(pane->list, GestioneLane::ID_LIST, row);
        RunPending();
    }
    // SetPropertyValue skips the grid's validation and sends no change event, so even a value out
    // of range reaches the save handler's own checks.
    void Set(const char* row, const wxVariant& value) { pane->grid->SetPropertyValue(row, value); }
    wxString Shown(const char* row) { return pane->grid->GetPropertyByName(row)->GetValueAsString(); }
    // True only when the grid and both buttons are off together. A false result does not prove
    // that all three are on, which is why the load test asks for them one by one.
    bool Disabled() { return !pane->grid->IsEnabled() && !pane->modifyButton->IsEnabled() && !pane->removeButton->IsEnabled(); }
    void ClearJournals()
    {
        halt.journal.clear();
        mainWindow.Clear();
    }
    // The lane's settings that a save could change, as text.
    static std::string Fingerprint(const Lane& l)
    {
        // One string lets a single comparison cover every field listed here, and a failure prints
        // both states in full.
        return wxString::Format("%s|%d|%s|%s|%s|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%s|%s", l.name, l.id, l.camname, l.trigname,
                                l.intname, l.port, l.BufferLen, l.HMIN, l.HMAX, l.DROIX, l.DROIY, l.FPS, l.bitrate,
                                l.FrameDim, l.AutoDiscovery, l.X1, l.X2, FormatShapeText(l.shape), l.lprlib)
            .ToStdString();
    }

    GestioneLane* pane = nullptr;
    const std::vector<std::string> haltResume{"halt", "resume"};
};

}  // namespace

TEST_F(LanePaneTest, ListsTheLanesAndLoadsTheChosenOne)
{
    ASSERT_EQ(2, pane->list->GetItemCount());
    EXPECT_EQ("1", pane->list->GetItemText(0, 0));
    EXPECT_EQ("North", pane->list->GetItemText(0, 1));
    EXPECT_EQ("Gate", pane->list->GetItemText(0, 2));
    EXPECT_EQ("Entry", pane->list->GetItemText(0, 3));
    EXPECT_EQ("Loop", pane->list->GetItemText(0, 4));
    EXPECT_EQ("8600", pane->list->GetItemText(0, 5));
    EXPECT_EQ("Yes", pane->list->GetItemText(0, 6));
    // Until a row is chosen there is no lane to edit, and selectedId stays at -1.
    EXPECT_TRUE(Disabled());
    EXPECT_EQ(-1, pane->selectedId);

    // Row 1 holds the lane with id 2, which shows that selectedId is the lane's id and not the row
    // number.
    Select(1);
    EXPECT_EQ(2, pane->selectedId);
    EXPECT_TRUE(pane->grid->IsEnabled());
    EXPECT_TRUE(pane->modifyButton->IsEnabled());
    EXPECT_EQ("South", Shown("ROI Name"));
    EXPECT_EQ("FakeLPR", Shown("LPR Type"));
    EXPECT_EQ("100, 100; 900, 120; 500, 800 ", Shown("Shape"));
    EXPECT_EQ(1500, pane->grid->GetPropertyByName("BITRATE")->GetValue().GetLong());
    EXPECT_EQ("Quarter", Shown("STREAMFRAMEDIM"));
    EXPECT_EQ("Dock", Shown("CAMERASEL"));
    EXPECT_EQ("Exit", Shown("Gate"));
    // A trigger name that matches no trigger shows the "none" entry.
    EXPECT_EQ("No Trigger", Shown("Trigger"));
    const wxPGChoices& cams = pane->grid->GetPropertyByName("CAMERASEL")->GetChoices();
    // One "none" entry stands before the two cameras.
    ASSERT_EQ(3u, cams.GetCount());
    EXPECT_EQ("No camera", cams.GetLabel(0));
    // The view is told which lane is chosen.
    EXPECT_EQ((std::vector<std::string>{"0"}), mainWindow.Journal());

    // For 400 x 600 the list takes the top third and the grid runs from 200 to 558. The two
    // buttons of 20 follow at 559 and 579, ending at 599, inside the pane.
    const GestioneLane::Rects r = GestioneLane::LayoutRects(400, 600);
    EXPECT_EQ(wxRect(0, 0, 400, 200), r.list);
    EXPECT_EQ(wxRect(0, 200, 400, 358), r.grid);
    EXPECT_EQ(wxRect(0, 559, 400, 20), r.modify);
    EXPECT_EQ(wxRect(0, 579, 400, 20), r.remove);
}

TEST_F(LanePaneTest, RefusedSavesResumeWithTheLaneUnchanged)
{
    // Each case spoils one row of a valid lane, so only the check under test can refuse. A maximum
    // height of 11 fails because the lane's minimum is 12. Names must differ across lanes, cameras
    // and integrators alike, so "Dock" and "Entry" are refused too. Port 65536 is one above the
    // highest TCP port.
    const struct {
        const char* what;
        const char* row;
        wxVariant value;
        const char* warning;
        // Used by the flat box: "100; 200" is read as the points 100, 0 and 200, 0, whose box has
        // no height. The save is refused, but the row is rewritten in the normal form.
        const char* shown;   // what the row shows afterwards when not what was typed
    } cases[] = {
        {"buffer of one", "BufferLen", 1L, "Invalid images buffer length", nullptr},
        {"min height 5", "MinCar", 5L, "LPR Configuration not valid", nullptr},
        {"max below min", "MaxCar", 11L, "LPR Configuration not valid", nullptr},
        {"a blank in the name", "ROI Name", "No rth", "ROI Name cannot contain spaces", nullptr},
        {"no name", "ROI Name", "", "ROI Name not specified", nullptr},
        {"another lane's id", "ROI ID", 2L, "Id already exists", nullptr},
        {"another lane's name", "ROI Name", "South", "Name already exists", nullptr},
        {"a camera's name", "ROI Name", "Dock", "ROI Name needs to be unique", nullptr},
        {"an integrator's name", "ROI Name", "Entry", "ROI Name needs to be unique", nullptr},
        {"negative id", "ROI ID", -3L, "ID not specified", nullptr},
        {"unreadable shape", "Shape", "a,b", "ROI shape not valid", nullptr},
        {"flat box", "Shape", "100; 200", "ROI not valid", "100, 0; 200, 0 "},
        {"a port that cannot be served", "STRPORT", 65536L, "Streaming port not valid", nullptr},
    };
    // Taken once before the loop, because no case may change the lane, not even by a small step
    // that a later case would hide.
    const std::string before = Fingerprint(TheProject.lanes[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Choosing the row again reloads the grid from the lane. Otherwise the bad value of the
        // previous case would stay and be refused first.
        Select(0);
        ClearJournals();
        Set(c.row, c.value);
        // The answer is queued before the click, since the message box is answered while the click
        // is being handled.
        prompts.Expect("message", c.warning, "ok");
        Click(GestioneLane::ID_MODIFY);
        // A refusal comes inside the halt, so the project has to be resumed on this path as well.
        EXPECT_EQ(haltResume, halt.journal);
        EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());   // the camera pane, after the halt
        EXPECT_EQ(before, Fingerprint(TheProject.lanes[0]));
        EXPECT_FALSE(wxFileExists(folder.wx() + "/lanes.dat"));
        // The grid keeps what was typed.
        EXPECT_EQ(c.shown ? wxString(c.shown) : c.value.MakeString(),
                  pane->grid->GetPropertyByName(c.row)->GetValue().MakeString());
        ExpectLocksFree();
    }
}

TEST_F(LanePaneTest, SavingKeepsOwnNameAndIdAndChangesTheLaneInMemory)
{
    {
        wxMutexLocker l(SelectionMutex);
        // The lane on show is the other one, so saving lane 1 must leave this number alone.
        TheProject.shownLaneId = 2;
    }
    Select(0);
    ClearJournals();
    // Unchanged name and id, another lane's port: accepted.
    Set("STRPORT", -1L);
    Set("BufferLen", 9L);
    // The empty part between the two semicolons is skipped, and three points remain.
    Set("Shape", "200,200;;800,200; 500,900");
    Set("BITRATE", 2048L);
    // Minimum and maximum may be equal. Setting the lower one first is harmless, as nothing is
    // compared before the click.
    Set("MinCar", 10L);
    Set("MaxCar", 10L);
    // Choice values are record ids: 2 is the camera "Dock", 5 further down is the integrator
    // "Exit", and -1 stands for no trigger.
    Set("CAMERASEL", 2L);
    Set("Trigger", -1L);
    Set("Gate", 5L);
    Click(GestioneLane::ID_MODIFY);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098", "6094"}), mainWindow.Journal());
    const Lane& lane = TheProject.lanes[0];
    EXPECT_EQ("North", lane.name);
    EXPECT_EQ(1, lane.id);
    EXPECT_EQ(9, lane.BufferLen);
    EXPECT_EQ((ShapeList{{200, 200}, {800, 200}, {500, 900}}), lane.shape);
    // The box is worked out anew from the shape: x from 200 to 800, y from 200 to 900.
    EXPECT_EQ((std::vector<int>{200, 200, 800, 900}), (std::vector<int>{lane.X1, lane.Y1, lane.X2, lane.Y2}));
    // The typed 2048 is multiplied by 1000 on its way into the lane.
    EXPECT_EQ(2048000, lane.bitrate);
    EXPECT_EQ("Dock", lane.camname);
    EXPECT_EQ("No Trigger", lane.trigname);
    // The text of the "none" entry is stored as the name. It matches no trigger, so the lookup
    // gives null and the lane has none.
    EXPECT_EQ(nullptr, TheProject.GetTriggerByName(lane.trigname));
    EXPECT_EQ("Exit", lane.intname);
    EXPECT_EQ("Harbour", lane.place);
    EXPECT_EQ("200, 200; 800, 200; 500, 900 ", Shown("Shape"));
    // Saved in memory only: the file is written with the project.
    EXPECT_FALSE(wxFileExists(folder.wx() + "/lanes.dat"));
    {
        wxMutexLocker l(SelectionMutex);
        EXPECT_EQ(2, TheProject.shownLaneId);
    }

    // A new free name and id.
    Select(0);
    Set("ROI Name", "Main");
    // Zero is a valid id; the refused case used a negative one.
    Set("ROI ID", 0L);
    Click(GestioneLane::ID_MODIFY);
    EXPECT_EQ("Main", TheProject.lanes[0].name);
    EXPECT_EQ(0, TheProject.lanes[0].id);
    ExpectLocksFree();
}

TEST_F(LanePaneTest, AnUnmatchedLprTypeIsKept)
{
    // The type is changed before the row is chosen, because the grid looks for a matching entry
    // when it loads the lane.
    TheProject.lanes[1].lprlib = "RetiredReader";
    Select(1);
    EXPECT_EQ("", Shown("LPR Type"));
    // Saving with the blank row must not overwrite the stored type with an empty one.
    Click(GestioneLane::ID_MODIFY);
    EXPECT_EQ("RetiredReader", TheProject.lanes[1].lprlib);
}

TEST_F(LanePaneTest, RemoveAsksAndOnlyYesRemoves)
{
    // Nothing chosen: nothing asked.
    Click(GestioneLane::ID_REMOVE);
    EXPECT_TRUE(halt.journal.empty());

    Select(1);
    ClearJournals();
    // The question comes before the halt here, so "no" leaves the project running and both
    // journals empty.
    prompts.Expect("message", "Remove selected ROI?", "no");
    Click(GestioneLane::ID_REMOVE);
    EXPECT_TRUE(halt.journal.empty());
    EXPECT_TRUE(mainWindow.Journal().empty());
    EXPECT_EQ(2u, TheProject.lanes.GetCount());

    {
        wxMutexLocker l(SelectionMutex);
        // Lane 1 is on show while lane 2 is removed, and the number is still reset to -1 below.
        TheProject.shownLaneId = 1;
    }
    prompts.Expect("message", "Remove selected ROI?", "yes");
    Click(GestioneLane::ID_REMOVE);
    EXPECT_EQ(haltResume, halt.journal);
    // The order is the reverse of a save, where 6098 comes first.
    EXPECT_EQ((std::vector<std::string>{"6094", "6098"}), mainWindow.Journal());
    ASSERT_EQ(1u, TheProject.lanes.GetCount());
    EXPECT_EQ("North", TheProject.lanes[0].name);
    EXPECT_EQ(1, pane->list->GetItemCount());
    EXPECT_TRUE(Disabled());
    {
        wxMutexLocker l(SelectionMutex);
        EXPECT_EQ(-1, TheProject.shownLaneId);
    }
    ExpectLocksFree();
}

TEST_F(LanePaneTest, FillChoicesKeepsARenamedItemAndDropsARemovedOne)
{
    Select(0);
    // Refilling the choices must not lose the row the user is on, so a row is selected first and
    // compared afterwards.
    pane->grid->SelectProperty("Gate");
    // Renamed: still chosen by id, under its new name.
    TheProject.RenameIntegrator("Entry", "Entrance");
    pane->FillChoices(GestioneLane::kIntegrators);
    EXPECT_EQ("Entrance", Shown("Gate"));
    EXPECT_EQ(pane->grid->GetPropertyByName("Gate"), pane->grid->GetSelection());
    TheProject.RenameTrigger("Loop", "Coil");
    pane->FillChoices(GestioneLane::kTriggers);
    EXPECT_EQ("Coil", Shown("Trigger"));
    // Removed: no entry chosen, so a save names no item.
    TheProject.RemoveCamera(1);
    pane->FillChoices(GestioneLane::kCameras);
    EXPECT_EQ(1u, pane->grid->GetPropertyByName("CAMERASEL")->GetChoices().GetCount());
    // The lane's camera had id 1, which is gone. The selection becomes -1 instead of sliding to a
    // neighbouring entry.
    EXPECT_EQ(-1, pane->grid->GetPropertyByName("CAMERASEL")->GetChoiceSelection());
}

TEST_F(LanePaneTest, APolygonDrawnInTheLiveViewReachesTheGrid)
{
    auto* view = new ViewFrame(parent);
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        // A picture of 1000 x 1000 drawn at 400 x 400 makes one screen pixel 2.5 lane units.
        TheProject.cameraViewRing[0] = cv::Mat(1000, 1000, CV_8UC3, cv::Scalar(90, 90, 90));
        TheProject.cameraViewIndex = 1;
    }
    Select(0);
    // The main window here only records messages, so the choice is handed to the view directly.
    wxCommandEvent chosen(EVT_BROADCAST_ROI_CHANGED, 0);
    chosen.SetInt(pane->selectedId);
    view->SelectLane(chosen);
    view->SetSize(406, 406);   // the picture is drawn 400 x 400 at (3, 3)
    {
        // Drawing into a bitmap runs the view's painting without waiting for a paint event.
        wxBitmap bmp(406, 406, 24);
        wxMemoryDC dc(bmp);
        view->Render(dc, 406, 406);
    }
    // Take off the margin of 3 and multiply by 2.5: 43 gives 100, 203 gives 500 and 123 gives 300.
    // The fourth click lands one pixel from the first point and closes the polygon instead of
    // adding a corner.
    for (wxPoint p : {wxPoint(43, 43), wxPoint(203, 43), wxPoint(123, 203), wxPoint(44, 44)}) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(p);
        view->ProcessWindowEvent(down);
    }
    // The view told the main window, which asks the pane to update.
    EXPECT_EQ((std::vector<std::string>{"0", "roi1"}), mainWindow.Journal());
    pane->UpdateShape();
    EXPECT_EQ("100, 100; 500, 100; 300, 500 ", Shown("Shape"));
    // The update leaves the pane with no lane to edit, so the row must be chosen again.
    EXPECT_TRUE(Disabled());
    // Loading the lane afresh proves that the polygon is in the lane record and not just in the
    // grid.
    Select(0);
    EXPECT_EQ("100, 100; 500, 100; 300, 500 ", Shown("Shape"));
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        // TheProject outlives the test, so the pictures and the index are put back for the tests
        // that follow.
        for (cv::Mat& m : TheProject.cameraViewRing) m.release();
        TheProject.cameraViewIndex = 0;
    }
    ExpectLocksFree();
}

TEST_F(LanePaneTest, TheLaneBoxPaneOnlyRenewsTheActivityTime)
{
    auto* boxes = new LaneDlg(parent);
    EXPECT_EQ(wxSize(600, 250), boxes->GetSize());
    for (int id : {LaneDlg::ID_ADD, LaneDlg::ID_REMOVE, LaneDlg::ID_REMOVE_BOX}) {
        {
            wxMutexLocker l(TheProject.activityMutex);
            // Zero marks the time as stale, so any renewal by the button shows. The lock ends
            // before the event so that the handler can take the mutex.
            TheProject.lastActivityTick = 0;
        }
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(boxes->FindWindow(id));
        boxes->ProcessWindowEvent(e);
        wxMutexLocker l(TheProject.activityMutex);
        EXPECT_NE(0u, TheProject.lastActivityTick) << id;
    }
    EXPECT_TRUE(boxes->Close());   // a close request is ignored: the pane stays
    RunPending();
    EXPECT_EQ(2u, TheProject.lanes.GetCount());
    // The pane's lists stay empty although the project has two lanes.
    EXPECT_EQ(0, boxes->laneList->GetItemCount());
    EXPECT_EQ(0, boxes->boxList->GetItemCount());
    EXPECT_TRUE(halt.journal.empty());
    // Three columns start at 0, 200 and 400. The upper parts are 228 high and the buttons run from
    // 229 to 249, inside the height of 250.
    const LaneDlg::Rects r = LaneDlg::LayoutRects(600, 250);
    EXPECT_EQ(wxRect(0, 0, 195, 228), r.grid);
    EXPECT_EQ(wxRect(200, 229, 195, 20), r.remove);
    EXPECT_EQ(wxRect(400, 0, 199, 228), r.boxList);
}
