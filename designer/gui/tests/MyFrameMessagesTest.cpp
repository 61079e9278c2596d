// Messages queued to the main window by worker threads and panes.
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "CameraPlugin.h"
#include "CameraRunControl.h"
#include "PeerProcess.h"
#include "FrameFixture.h"
#include "IntegratorDlg.h"
#include "LPRList.h"
#include "LaneLPRResult.h"
#include "MessageIds.h"
#include "PaneEvents.h"
#include "ParametriScheda.h"
#include "PluginSettingsText.h"
#include "ProcessorDlg.h"
#include "RefreshThrottle.h"

namespace {
wxString Cell(wxListCtrl* list, long row, int column) { return list->GetItemText(row, column); }

// Counts its own destruction through a pointer, so the counter must outlive every object that
// refers to it. A count of exactly 1 shows that the settings were freed, and not freed twice.
class CountingSettings : public WBListSettings {
public:
    explicit CountingSettings(int* destroyed) : destroyed_(destroyed) {}
    ~CountingSettings() override { ++*destroyed_; }

private:
    int* destroyed_;
};
}

TEST(RefreshThrottle, RepaintsOnlyAfterTheInterval)
{
    // Pictures every 40 ms: the 150 ms view repaints every 160 ms, the 100 ms view every 120 ms.
    struct Case {
        std::uint32_t interval;
        std::vector<std::uint32_t> repaints;
    } cases[] = {{150, {160, 320, 480}}, {100, {120, 240, 360, 480}}};
    // After a repaint, the next one is measured from the picture that was painted and not from the
    // moment it fell due. With 150 ms the picture at 160 is painted, the next is due at 310, and
    // the first picture after that comes at 320.
    for (const Case& c : cases) {
        std::uint32_t last = 0;
        std::vector<std::uint32_t> repaints;
        for (std::uint32_t t = 40; t <= 480; t += 40)
            if (RefreshDue(last, t, c.interval)) repaints.push_back(t);
        EXPECT_EQ(c.repaints, repaints) << c.interval;
    }
    // Across the wrap of the tick counter.
    std::uint32_t last = 0xffffff00u;
    // The elapsed time is taken modulo 2^32. From 0xffffff00 to 0x10 it is 0x110 = 272 ms, short
    // of 300; to 0x40 it is 0x140 = 320 ms, which is due.
    EXPECT_FALSE(RefreshDue(last, 0x00000010u, 300));
    EXPECT_TRUE(RefreshDue(last, 0x00000040u, 300));
    // RefreshDue() stores the new time in its first argument when it answers true, so a caller
    // must keep that variable between calls.
    EXPECT_EQ(0x40u, last);
}

TEST_F(FrameTest, ResultsKeepTheNewestTwentyNewestOnTop)
{
    Make();
    // One result more than the list holds, so P01 has to drop out. Every field that can vary is
    // derived from i, which lets a cell be traced to its message. The eighth field is i % 2: P21
    // carries 1 and reads "Outgoing", P20 carries 0 and reads "Incoming".
    for (int i = 1; i <= 21; ++i)
        PostDorvMessage(frame, ID_LPR_RESULT,
                        wxString::Format("P%02d::Int%d::05-03-2014 14:07:%02d::/img/%d.jpg::x::380::IT::%d::1::2::3::4",
                                         i, i, i, i, i % 2));
    // Posting only queues the messages; nothing reaches the list until they are processed here.
    RunPending();
    wxListCtrl* list = frame->lprList->list;
    ASSERT_EQ(20, list->GetItemCount());
    EXPECT_EQ("P21", Cell(list, 0, 2));
    EXPECT_EQ("P02", Cell(list, 19, 2));
    // The list rewrites the time: "05-03-2014 14:07:21" in the message is shown with slashes and a
    // two-digit year.
    EXPECT_EQ("05/03/14 14:07:21", Cell(list, 0, 0));
    EXPECT_EQ("Int21", Cell(list, 0, 1));
    EXPECT_EQ("Outgoing", Cell(list, 0, 3));
    EXPECT_EQ("Incoming", Cell(list, 1, 3));
    EXPECT_EQ("/img/21.jpg", Cell(list, 0, 4));
    EXPECT_EQ("380", Cell(list, 0, 5));
    EXPECT_EQ("IT", Cell(list, 0, 6));
    // Each row knows its element of the recent results.
    EXPECT_EQ(19, list->GetItemData(0));
    // The list and the recent results run in opposite directions. With 20 entries, row r refers to
    // element 19 - r, so the top row has 19 and the bottom row 0.
    EXPECT_EQ(0, list->GetItemData(19));
}

TEST_F(FrameTest, ResultTimesReadWithAndWithoutMilliseconds)
{
    Make();
    // The third time has milliseconds but no date or time of day, so it cannot be read and the
    // arrival time stands. Its ms value is not used by the checks.
    struct Case {
        const char* time;
        int ms;
        bool kept;   // the arrival time stays
    } cases[] = {{"05-03-2014 14:07:09.345", 345, false}, {"05-03-2014 14:07:09", 0, false}, {".345", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const wxDateTime before = wxDateTime::Now();
        // The message stops after the picture path. The fields that a full result carries after it
        // may be absent, and the result is still stored.
        PostDorvMessage(frame, ID_LPR_RESULT, wxString("AB123CD::Int1::") + c.time + "::/img/a.jpg");
        RunPending();
        // The lock is taken only after RunPending() and released at the end of the pass, so it is
        // never held while messages are being handled.
        wxMutexLocker l(ResultsMutex);
        const wxDateTime t = TheProject.recentResults.back().time;
        if (c.kept) {
            // One second of slack allows for clock readings that are cut to whole seconds.
            EXPECT_FALSE(t.IsEarlierThan(before - wxTimeSpan::Seconds(1)));
        } else {
            EXPECT_EQ(wxDateTime(5, wxDateTime::Mar, 2014, 14, 7, 9, c.ms), t);
        }
    }
}

TEST_F(FrameTest, DatabaseStatusReachesTheResultList)
{
    Make();
    wxStaticText* status = frame->lprList->status;
    EXPECT_EQ("Database Connection: checking...", status->GetLabel());
    // The check thread's first report (no database is set here) reaches the list; then it
    // is stopped so that the codes below are the only ones.
    StopCheckThread();
    // There is no RunPending() between the two label checks, so StopCheckThread() must have
    // delivered the queued first report by the time it returns.
    EXPECT_EQ("Database Connection: database not defined", status->GetLabel());
    // Only 1 reads as connected. 0 and 2 share one text, and a code outside these, such as -1 or
    // 7, reads as "database not defined".
    struct Case {
        int code;
        const char* text;
    } cases[] = {{1, "Database Connection: CONNECTED"},
                 {0, "Database Connection: NOT CONNECTED"},
                 {2, "Database Connection: NOT CONNECTED"},
                 {-1, "Database Connection: database not defined"},
                 {7, "Database Connection: database not defined"}};
    for (const Case& c : cases) {
        PostDorvMessage(frame, ID_DB_STATUS, c.code);
        RunPending();
        EXPECT_EQ(c.text, status->GetLabel()) << c.code;
    }
}

TEST_F(FrameTest, RemovedCameraOrLaneFallsBackToNone)
{
    Make();
    Camera cam;
    cam.id = 4;
    cam.name = "Cam4";
    TheProject.cameras.Add(cam);
    Lane lane;
    lane.id = 9;
    lane.name = "Gate9";
    TheProject.lanes.Add(lane);
    // Only camera 4 and lane 9 exist, so 5 and 8 stand for removed ones and should become -1. The
    // shown lane is checked for both messages, as the last case shows: a camera message turns lane
    // 8 into -1 while camera 4 stays.
    struct Case {
        int id, value;
        int viewedBefore, shownBefore;
        int viewed, shown;
    } cases[] = {
        {ID_CAMERAS_CHANGED, 0, 4, 9, 4, 9},
        {ID_CAMERAS_CHANGED, 0, 5, 9, -1, 9},    // the viewed camera was removed
        {ID_LANES_CHANGED, 0, 5, 8, 5, -1},      // the shown lane was removed; cameras not looked at
        {ID_CAMERAS_CHANGED, 1, 5, 9, 5, 9},     // only int 0 looks at the camera
        {ID_CAMERAS_CHANGED, 0, 4, 8, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.value << " " << c.viewedBefore << " " << c.shownBefore);
        {
            // The block ends the lock before the message is handled, so that the handler can take
            // SelectionMutex itself.
            wxMutexLocker l(SelectionMutex);
            TheProject.viewedCameraId = c.viewedBefore;
            TheProject.shownLaneId = c.shownBefore;
        }
        PostDorvMessage(frame, c.id, c.value);
        RunPending();
        wxMutexLocker l(SelectionMutex);
        EXPECT_EQ(c.viewed, TheProject.viewedCameraId);
        EXPECT_EQ(c.shown, TheProject.shownLaneId);
    }
    // The lane result view's choice follows the lanes.
    EXPECT_EQ(2u, frame->laneResult->combo->GetCount());
    // The last case left shownLaneId at -1, so the choice reads "None". Its two entries are "None"
    // and the one lane, Gate9.
    EXPECT_EQ("None", frame->laneResult->combo->GetValue());
}

TEST_F(FrameTest, SamplingChangedRestartsTheCameraWithItsSettings)
{
    Make();
    Camera cam;
    cam.id = 3;
    cam.name = "Cam3";
    cam.port = -1;
    cam.settings = "<WIDTH>64<\\WIDTH>\n<HEIGHT>48<\\HEIGHT>\n";
    cam.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(nullptr, cam.plugin);
    TheProject.cameras.Add(cam);
    // Creating the plug-in may already have been recorded, so the journal is emptied to leave only
    // the calls of the restart.
    FakeJournal::Clear();
    const std::uint32_t before = clock.Tick();
    PostDorvMessage(frame, ID_SAMPLING_CHANGED, 3);
    PostDorvMessage(frame, ID_SAMPLING_CHANGED, 77);   // no such camera: nothing
    RunPending();
    Camera& c = TheProject.cameras[0];
    ASSERT_NE(nullptr, c.grabThread);
    // The restart has to let at least 200 ticks go by on the test's clock. The unsigned difference
    // stays right if the counter wraps in between.
    EXPECT_GE(clock.Tick() - before, 200u);
    std::vector<std::string> ops;
    // The new grab thread makes its frame calls at times the test does not control. They are left
    // out, so that the order of the remaining calls can be compared exactly.
    for (const FakeCall& call : FakeJournal::CallsOf("camera"))
        if (call.op != "GetFrame" && call.op != "BeginGrab" && call.op != "EndGrab") ops.push_back(call.op);
    // The running camera is stopped and released before it gets its settings, and it is started
    // last.
    EXPECT_EQ((std::vector<std::string>{"Stop", "Release", "SetSettings", "Start"}), ops);
    // The grab thread is ended first because it calls the plug-in; stopping or releasing the
    // plug-in under it would pull the camera away in mid-frame.
    CameraStop(c);
    c.plugin->Stop();
    c.plugin->Release();
}

TEST_F(FrameTest, PaneEventsReachTheMainWindowAndListSettingsAreFreed)
{
    Make();
    hooks.calls.clear();
    int destroyed = 0;
    // wxQueueEvent() takes ownership of the event, so it is created with new and not deleted here.
    auto* withRecord = new wxCommandEvent(EVT_WBLIST_UPDATE);
    // A wxCommandEvent does not delete its client object. The receiver of the event has to free
    // it, and that is what the counter checks.
    withRecord->SetClientObject(new CountingSettings(&destroyed));
    wxQueueEvent(frame, withRecord);
    wxQueueEvent(frame, new wxCommandEvent(EVT_WBLIST_UPDATE));   // no record: nothing
    for (int id : {1, 2}) wxQueueEvent(frame, new wxCommandEvent(EVT_BROADCAST_ROI_UPDATE, id));
    auto* changed = new wxCommandEvent(EVT_BROADCAST_ROI_CHANGED);
    changed->SetInt(3);
    wxQueueEvent(frame, changed);
    wxQueueEvent(frame, new wxCommandEvent(EVT_LANE_UPDATE));
    for (int id : {ID_INTEGRATORS_CHANGED, ID_PROCESSORS_CHANGED, ID_TRIGGERS_CHANGED, ID_CONFIG_CHANGED,
                   ID_CAMERA_LIST_CHANGED})
        PostDorvMessage(frame, id, 0);
    PostDorvMessage(frame, ID_RUNTIME_LINK_DONE, 1);
    PostDorvMessage(frame, ID_RUNTIME_LINK_FAILED, 0);
    RunPending();
    EXPECT_EQ(1, destroyed);
    // Of all the events queued above, only the two link results go on to the hooks, in the order
    // they were posted and with the number of the message id before its value.
    EXPECT_EQ((std::vector<std::string>{"RuntimeLinkResult 6101 1", "RuntimeLinkResult 6100 0"}), hooks.calls);
}

TEST_F(FrameTest, IntegratorRenameAndListSettingsReachItsPostProcessor)
{
    Make();
    // One row template serves both plug-ins. The integrator's label ends in a colon and the
    // processor's does not, and the value is still expected to carry over from one to the other.
    const char* row = "<PARAMETER>\n<NAME>%s<\\NAME>\n<TYPE>CHOICE<\\TYPE>\n<SEL>Yes;No<\\SEL>\n<DEFAULT>No<\\DEFAULT>\n<\\PARAMETER>\n";
    FakeScript::SetSettingsDescription(
        "integrator", wxString::Format("<INTEGRATORPLUGIN>\n<TITLE>Fake Integrator<\\TITLE>\n%s<\\INTEGRATORPLUGIN>\n",
                                       wxString::Format(row, "Check Whitelist:")).ToStdString());
    FakeScript::SetSettingsDescription(
        "processor", wxString::Format("<PROCESSORPLUGIN>\n<TITLE>Fake Processor<\\TITLE>\n%s<\\PROCESSORPLUGIN>\n",
                                      wxString::Format(row, "Check Whitelist")).ToStdString());
    // Builds the function that plays the user in the settings dialog. An empty whitelist leaves
    // that row as it is, and the name is entered only when the dialog has a name row.
    // WriteAnswer() must run before the return, and the texts are captured by value because the
    // function runs after this call has ended.
    auto answer = [](const wxString& name, const wxString& whitelist) {
        return [name, whitelist](wxDialog& d) {
            auto& p = static_cast<ParametriScheda&>(d);
            if (p.nameRowMode) p.grid->SetPropertyValue(p.nameRowLabel, name);
            if (!whitelist.empty()) p.FindValueRow("Check Whitelist:")->SetValueFromString(whitelist);
            p.WriteAnswer();
            return 1;
        };
    };
    // Sends the button event straight to the pane and then handles what it queued. Without
    // RunPending() the other pane would not yet have heard of the change when the checks read it.
    auto click = [](wxWindow* pane, int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(pane->FindWindow(id));
        pane->ProcessWindowEvent(e);
        RunPending();
    };

    IntegratorDlg* integrators = frame->integratorDlg;
    ProcessorDlg* processors = frame->processorDlg;
    integrators->grid->SetPropertyValue("Name", "Gate1");
    prompts.Expect("modal", "Fake Integrator", "", answer("", ""));
    click(integrators, IntegratorDlg::ID_ADD);
    ASSERT_EQ(1u, TheProject.integrators.GetCount());
    // The post-processor pane's grid was rebuilt with the new integrator.
    wxPGProperty* reference = processors->grid->GetPropertyByName("Reference Gate");
    ASSERT_EQ(2u, reference->GetChoices().GetCount());
    // The integrator is the second choice, at index 1, so the list has two entries although only
    // one integrator exists.
    EXPECT_EQ("Gate1", reference->GetChoices().GetLabel(1));
    processors->grid->SetPropertyValue("Name", "Out1");
    // The property takes the integrator's id as its value, not the position in the list of
    // choices.
    processors->grid->SetPropertyValue("Reference Gate", static_cast<long>(TheProject.integrators[0].id));
    prompts.Expect("modal", "Fake Processor", "", answer("", ""));
    click(processors, ProcessorDlg::ID_ADD);
    ASSERT_EQ(1u, TheProject.processors.GetCount());
    EXPECT_EQ("Gate1", processors->list->GetItemText(0, 3));
    // This is the starting value. Without it, the "Yes" found after the rename would not prove
    // that anything had changed.
    SettingsValueReader before(TheProject.processors[0].settings);
    wxString value;
    ASSERT_TRUE(before.Next(value));
    EXPECT_EQ("No", value);

    // Renamed with the whitelist check switched on: the post-processor follows both.
    wxListEvent select(wxEVT_LIST_ITEM_SELECTED, IntegratorDlg::ID_LIST);
    select.SetEventObject(integrators->list);
    // The event carries the item data of row 0, so the pane has its record selected when Modify is
    // clicked.
    select.m_item.SetData(integrators->list->GetItemData(0));
    integrators->list->GetEventHandler()->ProcessEvent(select);
    prompts.Expect("modal", "Fake Integrator", "", answer("Gate9", "Yes"));
    click(integrators, IntegratorDlg::ID_MODIFY);
    // The post-processor keeps the integrator's name, so a rename has to be carried into the
    // stored reference, the list column and the choices of the grid. A name left behind in one of
    // them would point to nothing.
    EXPECT_EQ("Gate9", TheProject.processors[0].refIntegrator);
    EXPECT_EQ("Gate9", processors->list->GetItemText(0, 3));
    EXPECT_EQ("Gate9", processors->grid->GetPropertyByName("Reference Gate")->GetChoices().GetLabel(1));
    SettingsValueReader after(TheProject.processors[0].settings);
    ASSERT_TRUE(after.Next(value));
    EXPECT_EQ("Yes", value);
    // The changed settings must reach the running plug-in as well as the project. The last
    // SetSettings call is compared because earlier ones carried the old value.
    const std::vector<FakeCall> set = FakeJournal::CallsOf("processor", "SetSettings");
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(std::string(TheProject.processors[0].settings.utf8_str()), set.back().args);
}
