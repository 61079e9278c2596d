// The panes' answers to their items' own settings dialogs asking for the boards' pin states.
#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "FakeControl.h"
#include "GuiTestSupport.h"
#include "IntegratorDlg.h"
#include "IntegratorPlugin.h"
#include "PinStateHost.h"
#include "PinStateRequest.h"
#include "ProcessorDlg.h"
#include "Project.h"
#include "PostProcessorPlugin.h"
#include "TriggerDlg.h"
#include "TriggerPlugin.h"
#include "DorvTestPaths.h"

namespace {

// A plug-in's own settings dialog: asks its parent pane for the pin states from its modal
// loop, asks again after each answer, and closes after the last one.
class AskingDialog : public wxDialog {
public:
    AskingDialog(wxWindow* pane, int asks, std::function<void()> betweenAsks = {})
        : wxDialog(pane, wxID_ANY, "Settings"), asks_(asks), betweenAsks_(std::move(betweenAsks)), guard_(this)
    {
        Bind(DORV_EVT_MESSAGE, &AskingDialog::OnAnswer, this, ID_PIN_STATE_REQUEST);
        Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
            CallAfter([this] { PostPinStateRequest(GetParent(), this); });
            e.Skip();
        });
        // Only against a hang when no answer comes: the test then fails on the answers.
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndModal(0); });
        guard_.StartOnce(20000);
    }
    std::vector<wxString> answers;

private:
    void OnAnswer(wxThreadEvent& e)
    {
        answers.push_back(e.GetString());
        if (static_cast<int>(answers.size()) == asks_) {
            guard_.Stop();
            EndModal(1);
            return;
        }
        if (betweenAsks_) betweenAsks_();
        PostPinStateRequest(GetParent(), this);
    }
    int asks_;
    std::function<void()> betweenAsks_;
    wxTimer guard_;
};

// A pane that records what the shared answer gave for each request.
struct RecordingPane : wxEvtHandler {
    RecordingPane()
    {
        Bind(DORV_EVT_MESSAGE, [this](wxThreadEvent& e) { answered.push_back(AnswerPinStateFromProject(e)); },
             ID_PIN_STATE_REQUEST);
    }
    std::vector<bool> answered;
};

const char* kTwoPins = "<INPUTS>2<\\INPUTS><OUTPUTS>0<\\OUTPUTS>";

class PinStateHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_WX();
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        static bool loaded = false;
        if (!loaded) {
            TheProject.SetStartFolder(DORV_TEST_BIN_DIR + "/fakes");
            TheProject.boardManager.LoadPlugin();
            TheProject.triggerManager.LoadPlugin();
            TheProject.integratorManager.LoadPlugin();
            TheProject.processorManager.LoadPlugin();
            loaded = true;
        }
        frame = new wxFrame(nullptr, wxID_ANY, "site");
    }
    void TearDown() override
    {
        if (!WxTestEnvironment::Ready()) return;
        frame->Destroy();
        RunPending();
        TheProject.Clear();
    }
    // Each pane kind that answers, as the main window creates it.
    std::vector<wxWindow*> Panes()
    {
        return {new TriggerDlg(frame), new IntegratorDlg(frame), new ProcessorDlg(frame)};
    }
    wxFrame* frame = nullptr;
};

TEST_F(PinStateHostTest, EachPaneAnswersItsDialogsModalLoopWithTheCurrentPinStatesInOrder)
{
    ASSERT_EQ(1, TheProject.AddBoard(1, "B1", "FakeBoard", kTwoPins));
    ASSERT_EQ(2, TheProject.AddBoard(2, "B2", "FakeBoard", kTwoPins));
    for (wxWindow* pane : Panes()) {
        SCOPED_TRACE(pane->GetName().utf8_string());
        FakeScript::SetBoardPin(0, 1);
        const wxString before = TheProject.GetBoardPinStates();
        AskingDialog dialog(pane, 2, [] { FakeScript::SetBoardPin(0, 0); });
        EXPECT_EQ(1, dialog.ShowModal());
        const wxString after = TheProject.GetBoardPinStates();
        ASSERT_NE(before, after);
        EXPECT_NE(wxString::npos, before.find("<NAME>B2<\\NAME>"));
        EXPECT_EQ((std::vector<wxString>{before, after}), dialog.answers);
    }
}

TEST_F(PinStateHostTest, WithoutBoardsTheAnswerIsEmpty)
{
    wxWindow* pane = Panes()[0];
    AskingDialog dialog(pane, 1);
    EXPECT_EQ(1, dialog.ShowModal());
    EXPECT_EQ((std::vector<wxString>{""}), dialog.answers);
}

TEST_F(PinStateHostTest, OnlyALiveTopLevelRequesterIsAnswered)
{
    ASSERT_EQ(1, TheProject.AddBoard(1, "B1", "FakeBoard", kTwoPins));
    RecordingPane pane;

    // Closed (destroyed, not yet deleted) before its request is handled.
    auto* closing = new wxDialog(frame, wxID_ANY, "closing");
    PostPinStateRequest(&pane, closing);
    closing->Destroy();
    wxTheApp->ProcessPendingEvents();

    // Gone altogether.
    auto* gone = new wxDialog(frame, wxID_ANY, "gone");
    PostPinStateRequest(&pane, gone);
    delete gone;
    wxTheApp->ProcessPendingEvents();

    // A window that is no dialog of its own, and a handler that is no window.
    wxWindow* child = new wxWindow(frame, wxID_ANY);
    PostPinStateRequest(&pane, child);
    wxEvtHandler handler;
    PostPinStateRequest(&pane, &handler);
    wxTheApp->ProcessPendingEvents();

    // A live dialog.
    wxDialog live(frame, wxID_ANY, "live");
    PostPinStateRequest(&pane, &live);
    wxTheApp->ProcessPendingEvents();
    RunPending();

    EXPECT_EQ((std::vector<bool>{false, false, false, false, true}), pane.answered);
}

// A fake plug-in's own settings dialog, run by its ShowSettings with a pane as parent.
struct OwnDialogCase {
    const char* kind;
    std::function<int(wxWindow* pane)> show;   // creates an instance, shows it, deletes it
};

std::vector<OwnDialogCase> OwnDialogCases()
{
    return {
        {"trigger",
         [](wxWindow* pane) {
             TriggerPlugin* p = TheProject.triggerManager.CreaTriggerPlugin("FakeTrigger");
             const int r = p ? p->ShowSettings(pane, "project") : -1;
             delete p;
             return r;
         }},
        {"integrator",
         [](wxWindow* pane) {
             IntegratorPlugin* p = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
             const int r = p ? p->ShowSettings(pane, "project") : -1;
             delete p;
             return r;
         }},
        {"processor",
         [](wxWindow* pane) {
             PostProcessorPlugin* p = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
             const int r = p ? p->ShowSettings(pane, "project") : -1;
             delete p;
             return r;
         }},
    };
}

std::vector<std::string> PinAnswers(const std::string& kind)
{
    std::vector<std::string> out;
    for (const FakeCall& c : FakeJournal::CallsOf(kind, "PinStates")) out.push_back(c.args);
    return out;
}

TEST_F(PinStateHostTest, AFakesOwnDialogGetsExactlyTheProjectsPinStatesInItsModalLoop)
{
    ASSERT_EQ(1, TheProject.AddBoard(1, "B1", "FakeBoard", kTwoPins));
    FakeScript::SetBoardPin(1, 1);
    const std::string expected = TheProject.GetBoardPinStates().ToStdString();
    ASSERT_NE(std::string::npos, expected.find("<VALUE>1<\\VALUE>"));
    std::vector<wxWindow*> panes = Panes();
    const std::vector<OwnDialogCase> cases = OwnDialogCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].kind);
        FakeScript::SetOwnDialog(cases[i].kind, true, 7);
        FakeScript::SetOwnDialogPinAsks(cases[i].kind, 1);
        EXPECT_EQ(7, cases[i].show(panes[i]));
        EXPECT_EQ((std::vector<std::string>{expected}), PinAnswers(cases[i].kind));
        EXPECT_TRUE(FakeJournal::CallsOf(cases[i].kind, "NoAnswer").empty());
    }
}

TEST_F(PinStateHostTest, AFakesTwoRequestsGetTwoAnswersInOrderAndNoBoardsGiveAnEmptyText)
{
    wxWindow* pane = Panes()[0];
    FakeScript::SetOwnDialog("trigger", true, 1);
    FakeScript::SetOwnDialogPinAsks("trigger", 2);
    EXPECT_EQ(1, OwnDialogCases()[0].show(pane));
    EXPECT_EQ((std::vector<std::string>{"", ""}), PinAnswers("trigger"));

    // With a board whose input 0 counts the requests: each answer is built for its request.
    FakeJournal::Clear();
    ASSERT_EQ(1, TheProject.AddBoard(1, "B1", "FakeBoard", kTwoPins));
    std::vector<std::string> expected;
    int requests = 0;
    // Bound after the pane's own handler, so it runs first and passes the request on.
    pane->Bind(
        DORV_EVT_MESSAGE,
        [&](wxThreadEvent& e) {
            FakeScript::SetBoardPin(0, ++requests);
            expected.push_back(TheProject.GetBoardPinStates().ToStdString());
            e.Skip();
        },
        ID_PIN_STATE_REQUEST);
    EXPECT_EQ(1, OwnDialogCases()[0].show(pane));
    ASSERT_EQ(2u, expected.size());
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_EQ(expected, PinAnswers("trigger"));
}

TEST_F(PinStateHostTest, ARequestWhoseDialogClosedFirstIsDropped)
{
    ASSERT_EQ(1, TheProject.AddBoard(1, "B1", "FakeBoard", kTwoPins));
    std::vector<wxWindow*> panes = Panes();
    const std::vector<OwnDialogCase> cases = OwnDialogCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].kind);
        FakeJournal::Clear();
        FakeScript::SetOwnDialog(cases[i].kind, true, 3);
        FakeScript::SetOwnDialogPinAsks(cases[i].kind, 1, true);
        EXPECT_EQ(3, cases[i].show(panes[i]));
        EXPECT_EQ(1u, FakeJournal::CallsOf(cases[i].kind, "AskPinStates").size());
        // The dialog is gone; the pane still handles the request (it reads the board) and
        // answers nobody.
        ASSERT_TRUE(FakeJournal::CallsOf("board", "ListPins").empty());
        RunPending();
        EXPECT_FALSE(FakeJournal::CallsOf("board", "ListPins").empty());
        EXPECT_TRUE(PinAnswers(cases[i].kind).empty());
    }
}

}  // namespace
