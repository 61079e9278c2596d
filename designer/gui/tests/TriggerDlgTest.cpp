// The triggers pane on the fake trigger: adding under the name and id rules through the
// generic dialog or the plug-in's own one (which asks the pane for pin states), modifying
// and renaming with the lanes following, and removing, each inside the halt of the project.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "DialogFixture.h"
#include "PaneLayout.h"
#include "ParametriScheda.h"
#include "TriggerDlg.h"
#include "TriggerPlugin.h"
#include "UserInput.h"

namespace {
// Settings description that the fake plug-in hands out. Its title is the caption by which the
// prompts recognise the settings dialog, and its one parameter, Level, is the row the answers fill
// in.
const char* kDescription =
    "<TRIGGERPLUGIN>\n<TITLE>Fake Gate<\\TITLE>\n"
    "<PARAMETER>\n<NAME>Level<\\NAME>\n<TYPE>INT<\\TYPE>\n<DEFAULT>5<\\DEFAULT>\n<\\PARAMETER>\n"
    "<\\TRIGGERPLUGIN>\n";
// Board settings with two inputs and no outputs, so that the project has pin states to report.
const char* kTwoPins = "<INPUTS>2<\\INPUTS><OUTPUTS>0<\\OUTPUTS>";

// Puts a real TriggerDlg on the fixture's parent window. Three journals are watched: the halt's,
// the main window's notices and the fake plug-in's calls. Together they show not only the result
// of a click but also the order in which it was reached.
class TriggerPaneTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Returns before any window is made, so pane stays null in that case.
        if (!WxTestEnvironment::Ready()) return;
        FakeScript::SetSettingsDescription("trigger", kDescription);
        pane = new TriggerDlg(parent);
        pane->SetSize(420, 700);
        pane->FillTypeChoices();
        RunPending();
        // Last, so that notices caused by building the pane are not counted against the first
        // click of a case.
        ClearJournals();
    }
    void Click(int id) { ClickButton(pane, id); }
    void Select(int row) { SelectRow(pane->list, TriggerDlg::ID_LIST, row); }
    // Puts the values straight into the grid without opening an editor.
    // TypedNameIdAndSettingsAreTakenAsTyped covers the way through the keyboard.
    void Fill(const wxString& name, long id)
    {
        pane->grid->SetPropertyValue("Name", name);
        pane->grid->SetPropertyValue("ID", id);
    }
    // The generic dialog's answer: Level set, the name row (when shown) set, then "Update".
    void AnswerSettings(long level, const wxString& name = wxString())
    {
        // The values are captured by copy, because the handler runs later, when a click opens the
        // dialog and this function has long returned.
        prompts.Expect("modal", "Fake Gate", "", [level, name](wxDialog& d) {
            auto& p = static_cast<ParametriScheda&>(d);
            p.grid->SetPropertyValue("Level", level);
            if (p.nameRowMode) p.grid->SetPropertyValue(p.nameRowLabel, name);
            p.WriteAnswer();
            return 1;
        });
    }
    // Names in the project itself; ListColumn gives what the pane shows. Comparing both reveals a
    // list that was not rebuilt after a change.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < TheProject.triggers.GetCount(); ++i)
            out.push_back(TheProject.triggers[i].name.ToStdString());
        return out;
    }
    std::vector<std::string> ListColumn(int column)
    {
        std::vector<std::string> out;
        for (int i = 0; i < pane->list->GetItemCount(); ++i)
            out.push_back(pane->list->GetItemText(i, column).ToStdString());
        return out;
    }
    // Leaves the plug-in calls alone: those only grow, so cases note the journal's size as a mark
    // and look at what follows it.
    void ClearJournals()
    {
        halt.journal.clear();
        mainWindow.Clear();
    }
    // The fake trigger's calls since mark, as "op args".
    static std::vector<std::string> TriggerCallsSince(size_t mark)
    {
        std::vector<std::string> out;
        // Other kinds of plug-in write to the same journal, so the calls are filtered by kind;
        // otherwise those of boards and lanes would disturb the exact comparisons.
        const std::vector<FakeCall> calls = FakeJournal::Calls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].plugin == "trigger") out.push_back(calls[i].op + (calls[i].args.empty() ? "" : " " + calls[i].args));
        return out;
    }
    Trigger* Find(const wxString& name) { return TheProject.GetTriggerByName(name); }

    // A child window of parent, which deletes it as wxWidgets parents do; hence no delete here.
    TriggerDlg* pane = nullptr;
    // One complete halt. Comparing the whole journal with it also catches a second halt or a
    // missing resume.
    const std::vector<std::string> haltResume{"halt", "resume"};
};
}

// The figures add up from the top: the grid ends at 140, the add button covers 142 to 167, the
// list 170 to 352, modify 354 to 376 and remove 377 to 399, one pixel above the lower edge. The
// list is the part that absorbs the height left over.
TEST(ItemPaneLayout, GridOnTheUpperThirdListBetweenTheButtons)
{
    const ItemPaneRects r = ItemPaneLayout(250, 400);
    EXPECT_EQ(wxRect(0, 0, 250, 140), r.grid);
    EXPECT_EQ(wxRect(0, 142, 250, 25), r.add);
    EXPECT_EQ(wxRect(0, 170, 250, 182), r.list);
    EXPECT_EQ(wxRect(0, 354, 250, 22), r.modify);
    EXPECT_EQ(wxRect(0, 377, 250, 22), r.remove);
    // Too low for a list: it gets no height rather than a negative one.
    EXPECT_EQ(0, ItemPaneLayout(250, 100).list.height);
}

TEST_F(TriggerPaneTest, AddThroughTheGenericDialogStartsTheTriggerAndProposesTheNextOne)
{
    EXPECT_EQ("Fake Trigger", pane->grid->GetPropertyByName("Type")->GetValueAsString());
    EXPECT_EQ(1, pane->grid->GetPropertyByName("ID")->GetValue().GetLong());
    // Ids of other kinds do not count.
    ASSERT_EQ(1, TheProject.AddBoard(1, "B1", "FakeBoard", wxString()));

    Fill("Gate", 1);
    AnswerSettings(7);
    // Taken just before the click, so that calls made while setting up are left out.
    const size_t mark = FakeJournal::Calls().size();
    Click(TriggerDlg::ID_ADD);
    // Fatal, since the next line takes the first element.
    ASSERT_EQ((std::vector<std::string>{"Gate"}), Names());
    const Trigger& t = TheProject.triggers[0];
    EXPECT_EQ(1, t.id);
    ASSERT_NE(nullptr, t.plugin);
    EXPECT_TRUE(t.settings.Contains("<VALUE>7<\\VALUE>")) << t.settings;
    // Reset, described, answered, started: once each, in this order.
    EXPECT_EQ((std::vector<std::string>{"SetSettings <RESET><\\RESET>", "GetSettings",
                                        "SetSettings " + t.settings.ToStdString(), "Start Gate 1"}),
              TriggerCallsSince(mark));
    EXPECT_EQ(haltResume, halt.journal);
    // The list rebuilt, then the pane's own notice, then the halt's end.
    EXPECT_EQ((std::vector<std::string>{"6097", "6097", "6098"}), mainWindow.Journal());
    EXPECT_EQ((std::vector<std::string>{"Gate"}), ListColumn(0));
    EXPECT_EQ((std::vector<std::string>{"Fake Trigger"}), ListColumn(1));
    EXPECT_EQ((std::vector<std::string>{"1"}), ListColumn(2));
    // Proposed from the trigger just added: 1 + 1 = 2. The name falls back to a single blank,
    // which the name rules refuse, so the user has to type one.
    EXPECT_EQ(2, pane->grid->GetPropertyByName("ID")->GetValue().GetLong());
    EXPECT_EQ(" ", pane->grid->GetPropertyByName("Name")->GetValueAsString());

    // Added again without editing: the proposed name of one blank is refused first.
    ClearJournals();
    prompts.Expect("message", "Trigger name cannot contain spaces", "ok");
    Click(TriggerDlg::ID_ADD);
    EXPECT_EQ(1u, TheProject.triggers.GetCount());
    // Refused before the halt begins, so neither a halt nor a notice is recorded.
    EXPECT_TRUE(halt.journal.empty());
    EXPECT_TRUE(mainWindow.Journal().empty());
    ExpectLocksFree();
}

TEST_F(TriggerPaneTest, TypedNameIdAndSettingsAreTakenAsTyped)
{
    using namespace user_input;
    // Real mouse and key input reaches only windows that are on the screen.
    parent->Show();
    // The id is left in its editor when "Add Trigger" is clicked, the level likewise in the
    // settings dialog when "Update" is.
    ASSERT_TRUE(TypeIntoRow(pane->grid, "Name", "Gate7"));
    ASSERT_TRUE(TypeIntoRow(pane->grid, "ID", "7"));
    // Plays the user inside the settings dialog: it is shown without a modal loop of its own, the
    // level is typed, and Update is clicked while the editor is still open. That the answer holds
    // 9 shows that the open editor was committed first.
    prompts.Expect("modal", "Fake Gate", "", [](wxDialog& d) {
        auto& p = static_cast<ParametriScheda&>(d);
        d.SetSize(300, 300);
        d.Show();
        EXPECT_TRUE(TypeIntoRow(p.grid, "Level", "9"));
        ClickWithMouse(d.FindWindow(ParametriScheda::ID_UPDATE));
        // The click arrives through the event loop, so the answer text is awaited and not read at
        // once.
        EXPECT_TRUE(WaitFor([&p] { return !p.text.empty(); }));
        d.Hide();
        // If Update never took effect the dialog counts as cancelled, so nothing is added and the
        // wait after the click fails.
        return p.text.empty() ? 0 : 1;
    });
    ClickWithMouse(pane->FindWindow(TriggerDlg::ID_ADD));
    // The whole add, with the nested settings dialog, runs from the queued mouse click, so its end
    // has to be awaited too.
    ASSERT_TRUE(WaitFor([this] { return TheProject.triggers.GetCount() == 1; }));
    EXPECT_EQ("Gate7", TheProject.triggers[0].name);
    EXPECT_EQ(7, TheProject.triggers[0].id);
    EXPECT_TRUE(TheProject.triggers[0].settings.Contains("<VALUE>9<\\VALUE>")) << TheProject.triggers[0].settings;
    parent->Hide();
}

// Goes through the refusals of the add with three triggers present. For each one the project, the
// number of live plug-in objects, the halt and the notices have to stay as they were.
TEST_F(TriggerPaneTest, RefusalsChangeNothingAndStopNothing)
{
    const std::vector<wxString> held = AddItemOfEveryKind();
    pane->RefreshList();
    Fill("Old", 3);
    AnswerSettings(1);
    Click(TriggerDlg::ID_ADD);
    // The lower id is added last on purpose, so that the last trigger is not the one with the
    // highest id and the proposal, 2 + 1 = 3, hits one already taken.
    Fill("Older", 2);
    AnswerSettings(1);
    Click(TriggerDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"HeldTrigger", "Old", "Older"}), Names());
    // The proposal is the last id + 1, here the id of "Old".
    EXPECT_EQ(3, pane->grid->GetPropertyByName("ID")->GetValue().GetLong());

    struct Case {
        wxString name;
        long id;
        std::string warning;
    };
    // A row breaks one rule at a time: the well-formed name New comes with a bad id, and the bad
    // names come with id 4.
    std::vector<Case> refused = {
        {"New", 3, "ID already assigned"},
        {"New", 0, "ID not valid"},
        {"New", -4, "ID not valid"},
        {"", 4, "Trigger name not specified"},
        {"New Gate", 4, "Trigger name cannot contain spaces"},
        {"Gate<\\x", 4, "Trigger name not valid"},
    };
    // Names are unique across all kinds of item, not just among triggers, so the name of each held
    // item is refused.
    for (const wxString& name : held) refused.push_back({name, 4, "Trigger name needs to be unique"});
    // The lanes' threads make plug-in objects of their own as they start; a refusal
    // starts nothing, so with them stopped every object made is the pane's.
    TheProject.StopLanes();
    // Follows the stopping of the lanes; from here on the live object count can change only
    // through the pane.
    TheProject.StopBoardThread();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name.ToStdString() + " " + c.warning);
        ClearJournals();
        // Set anew on each pass, because a refused add leaves the typed values in the grid.
        Fill(c.name, c.id);
        prompts.Expect("message", c.warning, "ok");
        const size_t live = FakeJournal::LiveObjects();
        Click(TriggerDlg::ID_ADD);
        EXPECT_EQ(3u, TheProject.triggers.GetCount());
        EXPECT_EQ(live, static_cast<size_t>(FakeJournal::LiveObjects()));
        EXPECT_TRUE(halt.journal.empty());
        EXPECT_TRUE(mainWindow.Journal().empty());
        ExpectLocksFree();
    }

    // Names are compared exactly: another case is another name.
    for (const wxString& name : held) {
        // The count grows with every successful add, so the ids run 13, 14 and so on without a
        // repeat.
        Fill(name.Upper(), 10 + static_cast<long>(TheProject.triggers.GetCount()));
        AnswerSettings(2);
        Click(TriggerDlg::ID_ADD);
    }
    EXPECT_EQ(3u + held.size(), TheProject.triggers.GetCount());
    EXPECT_NE(nullptr, Find("HELDBOARD"));
}

// A missing plug-in is noticed only inside the halt. Unlike the refusals for name and id, it
// therefore leaves a halt and resume and the closing notice 6098, but no 6097.
TEST_F(TriggerPaneTest, WithoutAPluginOfTheTypeTheAddEndsInTheHaltWithoutATriggersNotice)
{
    // No trigger plug-in loaded: no type to choose.
    pane->grid->GetPropertyByName("Type")->SetChoices(wxPGChoices());
    Fill("Gate", 1);
    prompts.Expect("message", "Trigger type not specified", "ok");
    prompts.Expect("message", "Cannot create trigger plugin", "ok");
    // Counted once for both attempts and compared at the end, so an object left over by either
    // would show.
    const int live = FakeJournal::LiveObjects();
    Click(TriggerDlg::ID_ADD);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    // A type whose plug-in is not loaded.
    ClearJournals();
    wxPGChoices gone;
    gone.Add("Gone Trigger", 0);
    pane->grid->GetPropertyByName("Type")->SetChoices(gone);
    // A type has to be selected, or the message about an unspecified type would come first as it
    // did above. Name and id still stand in the grid from the first attempt.
    pane->grid->GetPropertyByName("Type")->SetChoiceSelection(0);
    prompts.Expect("message", "Cannot create trigger plugin", "ok");
    Click(TriggerDlg::ID_ADD);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    ExpectLocksFree();
}

TEST_F(TriggerPaneTest, ACancelledDialogFreesTheNewInstance)
{
    const int live = FakeJournal::LiveObjects();
    Fill("Gate", 1);
    // The modal result 0 is a cancel; 1 accepts the settings.
    prompts.Expect("modal", "Fake Gate", "0");
    Click(TriggerDlg::ID_ADD);
    EXPECT_TRUE(Names().empty());
    // The instance made to show its settings is gone again, and no Start was ever sent to it.
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    EXPECT_TRUE(FakeJournal::CallsOf("trigger", "Start").empty());
    EXPECT_EQ(haltResume, halt.journal);
    // One 6097 where a successful add gives two: nothing was added, so the list is not rebuilt.
    EXPECT_EQ((std::vector<std::string>{"6097", "6098"}), mainWindow.Journal());
    // Nothing was added: the grid still proposes what the user typed.
    EXPECT_EQ("Gate", pane->grid->GetPropertyByName("Name")->GetValueAsString());
}

TEST_F(TriggerPaneTest, AnOwnDialogIsAnsweredWithThePinStatesAndDecidesTheAdd)
{
    ASSERT_EQ(1, TheProject.AddBoard(1, "B1", "FakeBoard", kTwoPins));
    FakeScript::SetBoardPin(1, 1);
    // Taken from the project before the click, to be compared with what the plug-in is told when
    // it asks.
    const std::string pins = TheProject.GetBoardPinStates().ToStdString();
    FakeScript::SetSettingsDescription("trigger", "<OWN>state<\\OWN>");
    // The last argument is the answer of the plug-in's own dialog: 0 here cancels the add, 1
    // further down accepts it.
    FakeScript::SetOwnDialog("trigger", true, 0);
    FakeScript::SetOwnDialogPinAsks("trigger", 2);

    const int live = FakeJournal::LiveObjects();
    Fill("Gate", 1);
    size_t mark = FakeJournal::Calls().size();
    Click(TriggerDlg::ID_ADD);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    // Reading it after the click gives the text the plug-in was shown, because the cancelled add
    // left the project unchanged.
    const std::string project = TheProject.GetProjectDescription().ToStdString();
    // Each question for the pin states is answered before the next is put, and after the cancel
    // neither GetSettings nor Start follows.
    EXPECT_EQ((std::vector<std::string>{"SetSettings <RESET><\\RESET>", "ShowSettings " + project, "AskPinStates",
                                        "PinStates " + pins, "AskPinStates", "PinStates " + pins}),
              TriggerCallsSince(mark));

    FakeScript::SetOwnDialog("trigger", true, 1);
    mark = FakeJournal::Calls().size();
    ClearJournals();
    Click(TriggerDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Gate"}), Names());
    // There is no answer text from a dialog of the plug-in's own, so the settings stored are those
    // it returns to GetSettings afterwards.
    EXPECT_EQ("<OWN>state<\\OWN>", TheProject.triggers[0].settings);
    const std::vector<std::string> calls = TriggerCallsSince(mark);
    // Guards the access to the last two calls below. Only these are compared, as the calls before
    // them belong to the dialog.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("GetSettings", calls[calls.size() - 2]);
    EXPECT_EQ("Start Gate 1", calls.back());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6097", "6097", "6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(TriggerPaneTest, ModifyStopsBeforeTheNewSettingsAndARenameCarriesTheLanes)
{
    const std::vector<wxString> held = AddItemOfEveryKind();
    Fill("Gate", 1);
    AnswerSettings(1);
    Click(TriggerDlg::ID_ADD);
    Lane lane;
    lane.name = "North";
    lane.id = 1;
    // The lane refers to its trigger by name, so a rename that left the lane alone would cut the
    // link.
    lane.trigname = "Gate";
    lane.lprlib = "FakeLPR";
    lane.shape = ShapeFromBox(0, 0, 1000, 1000);
    ClampLanePipeline(lane);
    // The lanes run again after the add: change their list only while they are stopped.
    TheProject.StopLanes();
    {
        // The lock covers only the change of the list and is released with the block, so
        // StartLanes does not run while it is held.
        wxMutexLocker l(LanesMutex);
        TheProject.lanes.Add(lane);
    }
    TheProject.StartLanes();
    pane->RefreshList();
    // Fixes the row numbers used from here on: Gate is row 1.
    ASSERT_EQ((std::vector<std::string>{"HeldTrigger", "Gate"}), ListColumn(0));

    // Without a selection: halted and resumed, only the camera pane told.
    ClearJournals();
    Click(TriggerDlg::ID_MODIFY);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());   // the camera pane, after the halt

    // Cancelled: nothing changes.
    ClearJournals();
    Select(1);
    // A copy, not a reference, so it keeps the old text whatever the modify does.
    const wxString before = Find("Gate")->settings;
    size_t mark = FakeJournal::Calls().size();
    prompts.Expect("modal", "Fake Gate", "0");
    Click(TriggerDlg::ID_MODIFY);
    EXPECT_EQ(before, Find("Gate")->settings);
    // Only the current settings are read; without an accepted answer the trigger is neither
    // stopped nor started.
    EXPECT_EQ((std::vector<std::string>{"GetSettings"}), TriggerCallsSince(mark));
    EXPECT_EQ((std::vector<std::string>{"6097", "6098"}), mainWindow.Journal());

    // Another item's name, then a blank: the dialog comes again with what was typed.
    Select(1);
    std::vector<wxString> shownNames;
    // Makes a handler that notes the name the dialog opens with and then answers with a refused
    // one. The name is copied into it, since the handlers run after the loop that queues them;
    // shownNames is shared by reference to collect from all of them.
    auto refuse = [&shownNames](const wxString& name) {
        return [&shownNames, name](wxDialog& d) {
            // The dialog waits for the user, so no project lock may be held while it is open.
            ExpectLocksFree();
            auto& p = static_cast<ParametriScheda&>(d);
            shownNames.push_back(p.grid->GetPropertyByName(p.nameRowLabel)
                                     ? p.grid->GetPropertyValueAsString(p.nameRowLabel)
                                     : wxString("?"));
            // Level 9 belongs to answers that are all refused; the settings finally stored have to
            // show the 8 of the accepted one.
            p.grid->SetPropertyValue("Level", 9L);
            p.grid->SetPropertyValue(p.nameRowLabel, name);
            p.WriteAnswer();
            return 1;
        };
    };
    // Each item's name is refused, the other trigger's too.
    std::vector<wxString> expectShown{"Gate"};
    for (const wxString& name : held) {
        prompts.Expect("modal", "Fake Gate", "", refuse(name));
        prompts.Expect("message", "Trigger name needs to be unique", "ok");
        // Each dialog opens with the name refused before it, so the expected sequence is Gate
        // followed by the held names. The dialog answered with Main Gate shows the last of these.
        expectShown.push_back(name);
    }
    prompts.Expect("modal", "Fake Gate", "", refuse("Main Gate"));
    prompts.Expect("message", "Trigger name cannot contain spaces", "ok");
    AnswerSettings(8, "MainGate");
    mark = FakeJournal::Calls().size();
    ClearJournals();
    // One click runs through all the queued dialogs and messages. The plug-in is asked for its
    // settings only once and is not stopped until an answer is accepted.
    Click(TriggerDlg::ID_MODIFY);
    EXPECT_EQ(expectShown, shownNames);
    ASSERT_EQ((std::vector<std::string>{"HeldTrigger", "MainGate"}), Names());
    const Trigger& t = TheProject.triggers[1];
    EXPECT_TRUE(t.settings.Contains("<VALUE>8<\\VALUE>"));
    ASSERT_NE(nullptr, TheProject.GetLaneById(1));
    EXPECT_EQ("MainGate", TheProject.GetLaneById(1)->trigname);
    // Stopped under its old name before it takes the settings, started under the new one.
    EXPECT_EQ((std::vector<std::string>{"GetSettings", "Stop Gate 1", "SetSettings " + t.settings.ToStdString(),
                                        "Start MainGate 1"}),
              TriggerCallsSince(mark));
    EXPECT_EQ((std::vector<std::string>{"HeldTrigger", "MainGate"}), ListColumn(0));
    // The selection is dropped with the rebuilt list, so another modify needs a new one.
    EXPECT_EQ(-1, pane->selectedId);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6097", "6097", "6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(TriggerPaneTest, ACancelledOwnDialogStillRefreshesTheStoredSettings)
{
    Fill("Gate", 1);
    AnswerSettings(1);
    Click(TriggerDlg::ID_ADD);
    Select(0);
    FakeScript::SetOwnDialog("trigger", true, 0);
    // Set after the add, so the trigger holds settings from the generic dialog and any change must
    // come from this modify.
    FakeScript::SetSettingsDescription("trigger", "<OWN>changed<\\OWN>");
    const size_t mark = FakeJournal::Calls().size();
    ClearJournals();
    Click(TriggerDlg::ID_MODIFY);
    EXPECT_EQ("<OWN>changed<\\OWN>", TheProject.triggers[0].settings);
    // It keeps running as it was: neither stopped nor started.
    const std::vector<std::string> calls = TriggerCallsSince(mark);
    ASSERT_EQ(2u, calls.size());
    // Tests for the beginning only, because the call's argument is the whole project description.
    EXPECT_EQ(0u, calls[0].rfind("ShowSettings", 0));
    EXPECT_EQ("GetSettings", calls[1]);
    EXPECT_EQ((std::vector<std::string>{"6097", "6098"}), mainWindow.Journal());
}

TEST_F(TriggerPaneTest, RemoveStopsTheTriggerWithoutAsking)
{
    Fill("Gate", 1);
    AnswerSettings(1);
    Click(TriggerDlg::ID_ADD);
    Fill("Exit", 2);
    AnswerSettings(1);
    Click(TriggerDlg::ID_ADD);

    // Without a selection nothing is removed, yet the project is halted and told.
    ClearJournals();
    // An empty selection is noticed only inside the halt here, unlike the add's refusals. The
    // notices are the same three as after a real change.
    Click(TriggerDlg::ID_REMOVE);
    EXPECT_EQ(2u, TheProject.triggers.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6097", "6097", "6098"}), mainWindow.Journal());

    ClearJournals();
    Select(0);
    const size_t mark = FakeJournal::Calls().size();
    Click(TriggerDlg::ID_REMOVE);
    EXPECT_EQ((std::vector<std::string>{"Exit"}), Names());
    // A single Stop with the removed trigger's name and id; Exit is neither stopped nor started
    // again by it.
    EXPECT_EQ((std::vector<std::string>{"Stop Gate 1"}), TriggerCallsSince(mark));
    EXPECT_EQ((std::vector<std::string>{"Exit"}), ListColumn(0));
    EXPECT_EQ(-1, pane->selectedId);
    EXPECT_EQ(haltResume, halt.journal);
    ExpectLocksFree();
}
