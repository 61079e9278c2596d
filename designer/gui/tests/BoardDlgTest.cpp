// The boards pane on the fake board: adding through the generic dialog (only the type's
// prototype is reset) or the board's own dialog, modifying and renaming with a refused name
// shown again, a cancelled own dialog that leaves the board running as it was, and removing,
// each inside the halt of the project and without a list lock held across a dialog.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "BoardDlg.h"
#include "BoardPlugin.h"
#include "DialogFixture.h"
#include "ParametriScheda.h"

namespace {
const char* kDescription =
    "<BOARDPLUGIN>\n<TITLE>Fake IO<\\TITLE>\n"
    "<PARAMETER>\n<NAME>Address<\\NAME>\n<TYPE>STRING<\\TYPE>\n<DEFAULT>10.0.0.9<\\DEFAULT>\n<\\PARAMETER>\n"
    "<\\BOARDPLUGIN>\n";

class BoardPaneTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        if (!WxTestEnvironment::Ready()) return;
        FakeScript::SetSettingsDescription("board", kDescription);
        pane = new BoardDlg(parent);
        pane->SetSize(420, 700);
        prototype = TheProject.boardManager.FindPlugin("Fake Board");
        ClearJournals();
    }
    void Click(int id) { ClickButton(pane, id); }
    void Select(int row) { SelectRow(pane->list, BoardDlg::ID_LIST, row); }
    // The generic dialog's answer: the address (and the name row when shown), then "Update".
    // While the dialog is up no list lock may be held.
    void AnswerSettings(const wxString& address, const wxString& name = wxString())
    {
        prompts.Expect("modal", "Fake IO", "", [address, name](wxDialog& d) {
            ExpectLocksFree();
            auto& p = static_cast<ParametriScheda&>(d);
            p.grid->SetPropertyValue("Address", address);
            if (p.nameRowMode) p.grid->SetPropertyValue(p.nameRowLabel, name);
            p.WriteAnswer();
            return 1;
        });
    }
    void Add(const wxString& name, const wxString& address)
    {
        pane->grid->SetPropertyValue("Name", name);
        AnswerSettings(address);
        Click(BoardDlg::ID_ADD);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < TheProject.boards.GetCount(); ++i)
            out.push_back(TheProject.boards[i].name.ToStdString());
        return out;
    }
    std::vector<std::string> ListColumn(int column)
    {
        std::vector<std::string> out;
        for (int i = 0; i < pane->list->GetItemCount(); ++i)
            out.push_back(pane->list->GetItemText(i, column).ToStdString());
        return out;
    }
    void ClearJournals()
    {
        halt.journal.clear();
        mainWindow.Clear();
    }
    // The journal number a fake board goes by (its GetSettings call shows it).
    // The board thread reads other boards' pins meanwhile: the number is that of this call.
    static int JournalNumber(BoardPlugin* board)
    {
        const size_t mark = FakeJournal::Calls().size();
        board->GetSettings(0);
        const std::vector<FakeCall> calls = FakeJournal::Calls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].plugin == "board" && calls[i].op == "GetSettings") return calls[i].instance;
        return -1;
    }
    // The fake boards' calls since mark, as "op args", each with the board's journal number;
    // the pin reads of the board thread, which runs again after each change, left out.
    static std::vector<std::string> BoardCallsSince(size_t mark)
    {
        std::vector<std::string> out;
        const std::vector<FakeCall> calls = FakeJournal::Calls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].plugin == "board" && calls[i].op != "ListPins" && calls[i].op != "GetPinValue")
                out.push_back(std::to_string(calls[i].instance) + " " + calls[i].op +
                              (calls[i].args.empty() ? "" : " " + calls[i].args));
        return out;
    }
    static int PinCount(BoardPlugin* board)
    {
        wxArrayString names;
        wxArrayInt ids;
        board->ListPins(&names, &ids, PIN_KIND_ALL);
        return static_cast<int>(ids.size());
    }

    BoardDlg* pane = nullptr;
    BoardPlugin* prototype = nullptr;
    const std::vector<std::string> haltResume{"halt", "resume"};
};
}

TEST_F(BoardPaneTest, AddResetsOnlyThePrototypeAndStartsTheNewBoardWithTheAnswer)
{
    ASSERT_NE(nullptr, prototype);
    EXPECT_EQ("Fake Board", pane->grid->GetPropertyByName("Type")->GetValueAsString());
    EXPECT_EQ(0, pane->list->GetItemCount());
    // The prototype carries another board's settings: the reset must reach it.
    prototype->SetSettings("<INPUTS>1<\\INPUTS><OUTPUTS>0<\\OUTPUTS>");
    ASSERT_EQ(1, PinCount(prototype));
    const int prototypeNumber = JournalNumber(prototype);
    // New boards get journal numbers of their own.
    while (FakeJournal::NextInstance("board") < prototypeNumber) {
    }

    pane->grid->SetPropertyValue("Name", "IO1");
    AnswerSettings("10.1.1.1");
    const size_t mark = FakeJournal::Calls().size();
    Click(BoardDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"IO1"}), Names());
    const Board& b = TheProject.boards[0];
    EXPECT_EQ(1, b.id);
    ASSERT_NE(nullptr, b.plugin);
    EXPECT_NE(prototype, b.plugin);
    EXPECT_TRUE(b.settings.Contains("<VALUE>10.1.1.1<\\VALUE>")) << b.settings;
    const std::vector<std::string> calls = BoardCallsSince(mark);
    const std::string p = std::to_string(prototypeNumber) + " ";
    const std::string n = std::to_string(JournalNumber(b.plugin)) + " ";
    EXPECT_EQ((std::vector<std::string>{p + "SetSettings <RESET>", p + "GetSettings",
                                        n + "SetSettings " + b.settings.ToStdString(), n + "Start IO1 1"}),
              calls);
    EXPECT_EQ(8, PinCount(prototype));
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
    EXPECT_EQ((std::vector<std::string>{"IO1"}), ListColumn(0));
    EXPECT_EQ((std::vector<std::string>{"Fake Board"}), ListColumn(1));
    EXPECT_EQ((std::vector<std::string>{"1"}), ListColumn(2));
    // The grid keeps what was typed; the next id is one more than the largest.
    EXPECT_EQ("IO1", pane->grid->GetPropertyByName("Name")->GetValueAsString());
    ASSERT_EQ(2, TheProject.AddBoard(7, "IO7", "FakeBoard", wxString()));
    Add("IO8", "x");
    EXPECT_EQ(8, TheProject.boards[2].id);
    ExpectLocksFree();
}

TEST_F(BoardPaneTest, RefusalsComeBeforeAnythingStops)
{
    const std::vector<wxString> held = AddItemOfEveryKind();
    pane->RefreshList();
    struct Case {
        wxString name;
        std::string warning;
    };
    std::vector<Case> refused = {
        {"", "Board name not specified"},
        {"IO 1", "Board name cannot contain spaces"},
        {"IO<\\1", "Board name not valid"},
    };
    for (const wxString& name : held) refused.push_back({name, "Board name needs to be unique"});
    for (const Case& c : refused) {
        SCOPED_TRACE(c.warning + " " + c.name.ToStdString());
        ClearJournals();
        pane->grid->SetPropertyValue("Name", c.name);
        prompts.Expect("message", c.warning, "ok");
        Click(BoardDlg::ID_ADD);
        EXPECT_EQ(1u, TheProject.boards.GetCount());
        EXPECT_TRUE(halt.journal.empty());
        EXPECT_TRUE(mainWindow.Journal().empty());
        ExpectLocksFree();
    }
    // Another case is another name.
    Add("HELDCAMERA", "x");
    EXPECT_EQ((std::vector<std::string>{"HeldBoard", "HELDCAMERA"}), Names());

    // No board plug-in to choose: only the warning.
    ClearJournals();
    pane->grid->GetPropertyByName("Type")->SetChoices(wxPGChoices());
    pane->grid->SetPropertyValue("Name", "IO2");
    prompts.Expect("message", "Board not specified", "ok");
    Click(BoardDlg::ID_ADD);
    EXPECT_EQ(2u, TheProject.boards.GetCount());
    EXPECT_TRUE(halt.journal.empty());
    EXPECT_TRUE(mainWindow.Journal().empty());

    // A type that is not loaded: halted, warned, resumed.
    wxPGChoices gone;
    gone.Add("Gone Board", 0);
    pane->grid->GetPropertyByName("Type")->SetChoices(gone);
    pane->grid->GetPropertyByName("Type")->SetChoiceSelection(0);
    prompts.Expect("message", "Cannot create plugin", "ok");
    Click(BoardDlg::ID_ADD);
    EXPECT_EQ(2u, TheProject.boards.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(BoardPaneTest, AnOwnDialogDecidesTheAddAndACancelledOneFreesTheInstance)
{
    FakeScript::SetSettingsDescription("board", "<OWN>board<\\OWN>");
    FakeScript::SetOwnDialog("board", true, 0);
    const int live = FakeJournal::LiveObjects();
    pane->grid->SetPropertyValue("Name", "IO1");
    size_t mark = FakeJournal::Calls().size();
    Click(BoardDlg::ID_ADD);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    std::vector<std::string> calls = BoardCallsSince(mark);
    ASSERT_EQ(2u, calls.size());
    EXPECT_NE(std::string::npos, calls[0].find(" ShowSettings "));
    EXPECT_NE(std::string::npos, calls[1].find(" Stop"));
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    FakeScript::SetOwnDialog("board", true, 1);
    mark = FakeJournal::Calls().size();
    Click(BoardDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"IO1"}), Names());
    EXPECT_EQ("<OWN>board<\\OWN>", TheProject.boards[0].settings);
    calls = BoardCallsSince(mark);
    ASSERT_EQ(3u, calls.size());
    EXPECT_NE(std::string::npos, calls[1].find(" GetSettings"));
    EXPECT_NE(std::string::npos, calls[2].find(" Start IO1 1"));
    // The prototype is not reset for a board with its own dialog.
    for (const std::string& c : calls) EXPECT_EQ(std::string::npos, c.find("RESET"));
    ExpectLocksFree();
}

TEST_F(BoardPaneTest, ModifyRenamesAndShowsARefusedNameAgainWithTheInputKept)
{
    const std::vector<wxString> held = AddItemOfEveryKind();
    Add("IO1", "10.1.1.1");
    pane->RefreshList();
    ASSERT_EQ((std::vector<std::string>{"HeldBoard", "IO1"}), ListColumn(0));

    // Without a selection: the error box, halted and resumed, only the camera pane told.
    ClearJournals();
    prompts.Expect("message", "Error: cannot find board plugin", "ok");
    Click(BoardDlg::ID_MODIFY);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());   // the camera pane, after the halt

    // Cancelled: nothing changes, nothing is stopped.
    Select(1);
    Board* board = TheProject.GetBoardById(91);
    ASSERT_NE(nullptr, board);
    const wxString before = board->settings;
    size_t mark = FakeJournal::Calls().size();
    ClearJournals();
    prompts.Expect("modal", "Fake IO", "0");
    Click(BoardDlg::ID_MODIFY);
    EXPECT_EQ(before, board->settings);
    EXPECT_EQ(1u, BoardCallsSince(mark).size());   // the description only
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    // Kept name: no list rebuild, so the selection stays.
    AnswerSettings("10.2.2.2", "IO1");
    Click(BoardDlg::ID_MODIFY);
    EXPECT_TRUE(board->settings.Contains("<VALUE>10.2.2.2<\\VALUE>"));
    EXPECT_EQ(91, pane->selectedBoardId);

    // Each other kind's name is refused and the dialog comes again with it still typed.
    std::vector<wxString> shown;
    for (const wxString& name : held) {
        prompts.Expect("modal", "Fake IO", "", [&shown, name](wxDialog& d) {
            ExpectLocksFree();
            auto& p = static_cast<ParametriScheda&>(d);
            shown.push_back(p.grid->GetPropertyValueAsString(p.nameRowLabel));
            p.grid->SetPropertyValue(p.nameRowLabel, name);
            p.WriteAnswer();
            return 1;
        });
        prompts.Expect("message", "Board name needs to be unique", "ok");
    }
    AnswerSettings("10.3.3.3", "Gate1");
    mark = FakeJournal::Calls().size();
    ClearJournals();
    Click(BoardDlg::ID_MODIFY);
    ASSERT_EQ(held.size(), shown.size());
    EXPECT_EQ("IO1", shown[0]);
    for (size_t i = 1; i < held.size(); ++i) EXPECT_EQ(held[i - 1], shown[i]);
    EXPECT_EQ((std::vector<std::string>{"HeldBoard", "Gate1"}), Names());
    EXPECT_TRUE(board->settings.Contains("<VALUE>10.3.3.3<\\VALUE>"));
    const std::vector<std::string> calls = BoardCallsSince(mark);
    const std::string n = std::to_string(JournalNumber(board->plugin)) + " ";
    EXPECT_EQ((std::vector<std::string>{n + "GetSettings", n + "Stop", n + "SetSettings " + board->settings.ToStdString(),
                                        n + "Start Gate1 91"}),
              calls);
    EXPECT_EQ((std::vector<std::string>{"HeldBoard", "Gate1"}), ListColumn(0));
    EXPECT_EQ(-1, pane->selectedBoardId);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(BoardPaneTest, ABoardWhoseOwnDialogWasCancelledRunsAgainWithItsOldSettings)
{
    Add("IO1", "10.1.1.1");
    const wxString settings = TheProject.boards[0].settings;
    FakeScript::SetOwnDialog("board", true, 0);
    Select(0);
    const size_t mark = FakeJournal::Calls().size();
    ClearJournals();
    Click(BoardDlg::ID_MODIFY);
    EXPECT_EQ(settings, TheProject.boards[0].settings);
    std::vector<std::string> calls = BoardCallsSince(mark);
    ASSERT_EQ(4u, calls.size());
    EXPECT_NE(std::string::npos, calls[0].find(" Stop"));
    EXPECT_NE(std::string::npos, calls[1].find(" ShowSettings "));
    EXPECT_NE(std::string::npos, calls[2].find(" SetSettings " + settings.ToStdString()));
    EXPECT_NE(std::string::npos, calls[3].find(" Start IO1 1"));

    // Accepted: the board takes what its dialog left, and runs again.
    FakeScript::SetOwnDialog("board", true, 1);
    FakeScript::SetSettingsDescription("board", "<OWN>new<\\OWN>");
    Click(BoardDlg::ID_MODIFY);
    EXPECT_EQ("<OWN>new<\\OWN>", TheProject.boards[0].settings);
    EXPECT_NE(std::string::npos, BoardCallsSince(mark).back().find(" Start IO1 1"));
    EXPECT_EQ(haltResume, std::vector<std::string>(halt.journal.begin(), halt.journal.begin() + 2));
    ExpectLocksFree();
}

TEST_F(BoardPaneTest, RemoveStopsTheBoardWithoutAsking)
{
    Add("IO1", "a");
    Add("IO2", "b");
    ClearJournals();
    Click(BoardDlg::ID_REMOVE);
    EXPECT_EQ(2u, TheProject.boards.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    Select(0);
    BoardPlugin* removed = TheProject.boards[0].plugin;
    const size_t mark = FakeJournal::Calls().size();
    Click(BoardDlg::ID_REMOVE);
    EXPECT_EQ((std::vector<std::string>{"IO2"}), Names());
    EXPECT_EQ((std::vector<std::string>{"IO2"}), ListColumn(0));
    const std::vector<std::string> calls = BoardCallsSince(mark);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::string::npos, calls[0].find(" Stop"));
    EXPECT_EQ(-1, pane->selectedBoardId);
    // The removed board's instance is stopped, not freed.
    EXPECT_EQ("Fake Board", removed->GetName());
    ExpectLocksFree();
}
