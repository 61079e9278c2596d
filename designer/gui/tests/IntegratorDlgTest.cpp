// The integrator pane on the fake integrator: adding with the generic or the plug-in's own
// dialog, modifying with a rename that lanes and post-processors follow, removing, each
// inside the halt of the project, and what it tells the main window.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "DialogFixture.h"
#include "IntegratorDlg.h"
#include "ParametriScheda.h"
#include "PluginSettingsText.h"

namespace {
// The tests drive the pane by events and compare the integrator records with the calls logged by
// the fake plug-in, the halts and the messages to the main window. The generic dialog is answered
// by a queued callback, while the plug-in's own dialog returns a scripted code. In both ways of
// adding, the accepted text gets a name tag, goes to the instance through SetSettings, and then
// Start follows. Param builds one setting of the description from which the generic dialog makes
// its rows. The fake journal covers all instances, so it is cleared before the step under test.
wxString Param(const char* name, const char* type, const char* sel, const char* def)
{
    // The doubled backslash gives tags that close as <\NAME>. SEL lists the entries of a CHOICE,
    // parted by semicolons, and is empty for the other types.
    return wxString::Format("<PARAMETER>\n<NAME>%s<\\NAME>\n<TYPE>%s<\\TYPE>\n<SEL>%s<\\SEL>\n<DEFAULT>%s<\\DEFAULT>\n<\\PARAMETER>\n",
                            name, type, sel, def);
}

// An integrator with list settings, as the generic dialog shows them.
const wxString kListDescription = "<INTEGRATORPLUGIN>\n<TITLE>Fake Integrator<\\TITLE>\n" +
                                  Param("Check Whitelist:", "CHOICE", "Yes;No", "No") +
                                  Param("Transit Direction:", "CHOICE", "Both;In;Out", "In") +
                                  Param("Whitelist tolerance:", "INT", "", "2") +
                                  Param("Blacklist tolerance:", "STRING", "", "1") + "<\\INTEGRATORPLUGIN>\n";

// The calls an instance got, without the board thread's pin exchange, which runs after
// every resume.
std::vector<std::string> SettingOps(int instance)
{
    std::vector<std::string> out;
    // Those calls come from another thread at no fixed moment, so keeping them would make the
    // compared order differ from run to run.
    for (const std::string& op : FakeJournal::Ops("integrator", instance))
        if (op != "SetPinStates" && op != "GetPinCommands" && op != "UsesBoardPins") out.push_back(op);
    return out;
}

std::vector<std::string> ArgsOf(const char* op)
{
    std::vector<std::string> out;
    // Calls of all instances are mixed here in the order they came, the prototype's included.
    for (const FakeCall& c : FakeJournal::CallsOf("integrator", op)) out.push_back(c.args);
    return out;
}

class IntegratorPaneTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        if (!WxTestEnvironment::Ready()) return;
        // The fake journal is shared by the whole program and may hold calls from an earlier test.
        ClearFakeJournal();
        pane = new IntegratorDlg(parent);
        parent->SetClientSize(420, 700);
        pane->SetSize(420, 700);
        // The window handed to each started plug-in; the log shows it as "main=frame".
        TheProject.mainFrame = parent;
        wxMutexLocker l(TheProject.siteSettingsMutex);
        // With the integrator's id in front and the window behind, these values make up the
        // arguments expected of Start.
        TheProject.siteSettings.placeName = "Dock";
        TheProject.siteSettings.placeId = 7;
        TheProject.siteSettings.dbServer = "127.0.0.1";
        TheProject.siteSettings.dbName = "transits";
        TheProject.siteSettings.dbUser = "gate";
        TheProject.siteSettings.dbPassword = "pw";
    }
    void TearDown() override
    {
        // TheProject is global, so the pointer to this test's window and the site settings are
        // withdrawn before the base class finishes.
        TheProject.mainFrame = nullptr;
        TheProject.siteSettings = SiteSettings();
        DialogTest::TearDown();
    }
    void Click(int id) { ClickButton(pane, id); }
    void Select(int row) { SelectRow(pane->list, IntegratorDlg::ID_LIST, row); }
    // The generic dialog's answer: the name row (when there is one) set, then "Update".
    void AnswerSettings(const wxString& name = wxString(), const wxString& whitelist = wxString())
    {
        // The callback runs later, while the pane's dialog is open, so it holds copies of the
        // strings and not references to arguments that are gone by then.
        prompts.Expect("modal", "Fake Integrator", "", [name, whitelist](wxDialog& d) {
            auto& p = static_cast<ParametriScheda&>(d);
            // The name row exists only when modifying. On an add the name comes from the pane's
            // own grid, and the empty default here goes unused.
            if (p.nameRowMode) p.grid->SetPropertyValue(p.nameRowLabel, name);
            if (!whitelist.empty()) p.grid->GetPropertyByName("Check Whitelist:")->SetValueFromString(whitelist);
            // The answer text must be written before 1 is returned, since the pane takes it from
            // the dialog once that reports success.
            p.WriteAnswer();
            return 1;
        });
    }
    void Add(const char* name, long mode = 0)
    {
        pane->grid->SetPropertyValue("Name", name);
        pane->grid->SetPropertyValue("OpMode", mode);
        // Queued ahead of the click, because the dialog opens and is answered inside the button's
        // handler.
        AnswerSettings();
        Click(IntegratorDlg::ID_ADD);
    }
    void ClearJournals()
    {
        halt.journal.clear();
        mainWindow.Clear();
        ClearFakeJournal();
    }
    void AddLaneRecord(const char* name, const char* integrator)
    {
        Lane l;
        // The id is fetched before the mutex is taken, so GetNextLaneId does not run under it.
        l.id = TheProject.GetNextLaneId();
        l.name = name;
        l.intname = integrator;
        wxMutexLocker lock(LanesMutex);
        TheProject.lanes.Add(l);
    }
    void AddProcessorRecord(const char* name, const char* integrator)
    {
        PostProcessor p;
        p.id = TheProject.GetNextPostProcessorId();
        p.name = name;
        // Processors refer to an integrator by name, as lanes do, so a rename has to reach them
        // too.
        p.refIntegrator = integrator;
        wxMutexLocker lock(ProcessorsMutex);
        TheProject.processors.Add(p);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i)
            out.push_back(TheProject.integrators[i].name.ToStdString());
        return out;
    }

    IntegratorDlg* pane = nullptr;
    const std::vector<std::string> haltResume{"halt", "resume"};
};
}

TEST_F(IntegratorPaneTest, GridOffersThePluginsAndTheTwoModes)
{
    wxPGProperty* type = pane->grid->GetPropertyByName("Type");
    ASSERT_EQ(TheProject.integratorManager.GetCount(), type->GetChoices().GetCount());
    EXPECT_EQ("Fake Integrator", type->GetValueAsString());
    wxPGProperty* mode = pane->grid->GetPropertyByName("OpMode");
    EXPECT_EQ("Unattended", mode->GetValueAsString());
    EXPECT_EQ(0, mode->GetValue().GetLong());
    // Value and position are opposite here: "Attended" stands first with value 1, and the default
    // "Unattended" has value 0. Code that stored the position would swap the modes.
    EXPECT_EQ(1, mode->GetChoices().GetValue(0));
    EXPECT_EQ("Attended", mode->GetChoices().GetLabel(0));

    // For 300 x 600 the list runs from 240 to 552 and the remove button from 577 to 599, inside
    // the pane.
    const IntegratorDlg::Rects r = IntegratorDlg::LayoutRects(300, 600);
    EXPECT_EQ(wxRect(0, 0, 300, 210), r.grid);
    EXPECT_EQ(wxRect(0, 240, 300, 312), r.list);
    EXPECT_EQ(wxRect(0, 577, 300, 22), r.remove);
    // Resizing the real pane must place the list where the calculation says.
    pane->SetSize(300, 600);
    EXPECT_EQ(r.list, pane->list->GetRect());

    // A stored mode other than 0 or 1.
    Integrator odd;
    odd.name = "Odd";
    odd.id = 3;
    // The grid cannot give this value, so the record is added directly and the list rebuilt by
    // hand.
    odd.OpMode = 5;
    TheProject.integrators.Add(odd);
    pane->RefreshList();
    EXPECT_EQ("UNDEFINED", pane->list->GetItemText(0, 3));
    EXPECT_EQ("3", pane->list->GetItemText(0, 2));
    // The record got no plug-in, so its type column stays blank.
    EXPECT_EQ("", pane->list->GetItemText(0, 1));
}

TEST_F(IntegratorPaneTest, GenericAddTagsTheNameAndStartsWithTheSite)
{
    Add("Gate1", 1);
    ASSERT_EQ((std::vector<std::string>{"Gate1"}), Names());
    const Integrator& n = TheProject.integrators[0];
    // Numbering starts at 1 in an empty project.
    EXPECT_EQ(1, n.id);
    EXPECT_EQ(1, n.OpMode);
    ASSERT_NE(nullptr, n.plugin);
    // The answer's last line ends, and the name tag follows at once.
    EXPECT_TRUE(n.settings.StartsWith("<RETURN>"));
    // Nothing follows the tag, not even a line end, so the text after the last newline is the tag
    // alone.
    EXPECT_EQ("<INTNAME>Gate1<\\INTNAME>", n.settings.AfterLast('\n'));
    EXPECT_TRUE(n.settings.BeforeLast('\n').EndsWith("<\\RETURN>"));

    // The prototype is reset and asked; the new instance gets the tagged text, then starts
    // with the main window, its id and the site settings.
    const std::vector<FakeCall> set = FakeJournal::CallsOf("integrator", "SetSettings");
    // Two calls for one add: the reset goes to the prototype and the tagged text to the new
    // instance. The prototype must not keep the settings of the integrator added before.
    ASSERT_EQ(2u, set.size());
    EXPECT_EQ("<RESET><\\RESET>", set[0].args);
    EXPECT_EQ(std::string(n.settings.utf8_str()), set[1].args);
    const int instance = set[1].instance;
    EXPECT_NE(set[0].instance, instance);
    // The settings have to arrive before Start, so that the plug-in starts with them.
    EXPECT_EQ((std::vector<std::string>{"SetSettings", "Start"}), SettingOps(instance));
    EXPECT_EQ((std::vector<std::string>{"1 Dock 7 127.0.0.1 transits gate pw main=frame"}), ArgsOf("Start"));

    EXPECT_EQ(haltResume, halt.journal);
    // 6092 goes out because an integrator was added. The cancelled add further down sends 6098
    // alone.
    EXPECT_EQ((std::vector<std::string>{"6092", "6098"}), mainWindow.Journal());
    ASSERT_EQ(1, pane->list->GetItemCount());
    EXPECT_EQ("Gate1", pane->list->GetItemText(0, 0));
    EXPECT_EQ("Fake Integrator", pane->list->GetItemText(0, 1));
    EXPECT_EQ("1", pane->list->GetItemText(0, 2));
    EXPECT_EQ("Attended", pane->list->GetItemText(0, 3));
    // Rebuilding the list drops the selection, so the next modify needs a new choice.
    EXPECT_EQ(-1, pane->selectedId);
    ExpectLocksFree();

    // The next one takes the next id; cancelling adds nothing but still resumes.
    ClearJournals();
    Add("Gate2");
    ASSERT_EQ(2u, TheProject.integrators.GetCount());
    EXPECT_EQ(2, TheProject.integrators[1].id);
    EXPECT_EQ("Unattended", pane->list->GetItemText(1, 3));
    pane->grid->SetPropertyValue("Name", "Gate3");
    ClearJournals();
    // Counted before the cancelled add; the same number afterwards shows that no plug-in instance
    // was left behind.
    const int live = FakeJournal::LiveObjects();
    prompts.Expect("modal", "Fake Integrator", "0");
    Click(IntegratorDlg::ID_ADD);
    EXPECT_EQ(2u, TheProject.integrators.GetCount());
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
}

TEST_F(IntegratorPaneTest, AddWithoutATypeEndsAfterTheHalt)
{
    // With no entries to pick from, the type row has no value.
    pane->grid->GetPropertyByName("Type")->SetChoices(wxPGChoices());
    pane->grid->SetPropertyValue("Name", "Gate1");
    // Both messages come one after the other, and no settings dialog is expected in between.
    prompts.Expect("message", "Lane type not specified", "ok");
    prompts.Expect("message", "Lane not found", "ok");
    Click(IntegratorDlg::ID_ADD);
    EXPECT_TRUE(TheProject.integrators.IsEmpty());
    // The missing type is noticed inside the halt, so this path must resume too.
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
}

TEST_F(IntegratorPaneTest, RenameCarriesLanesAndProcessorsAndHandsOnTheListSettings)
{
    // Set before the add, so that the dialogs of both the add and the modify show these rows.
    FakeScript::SetSettingsDescription("integrator", kListDescription.ToStdString());
    Add("Gate1");
    ASSERT_EQ(1u, TheProject.integrators.GetCount());
    AddLaneRecord("L1", "Gate1");
    // L2 and Out2 must stay as they are. "gate1" differs from "Gate1" only in case, so it proves
    // that names are compared exactly.
    AddLaneRecord("L2", "Other");
    AddProcessorRecord("Out1", "Gate1");
    AddProcessorRecord("Out2", "gate1");

    Select(0);
    ClearJournals();
    AnswerSettings("Gate9", "Yes");
    Click(IntegratorDlg::ID_MODIFY);
    const Integrator& n = TheProject.integrators[0];
    EXPECT_EQ("Gate9", n.name);
    EXPECT_EQ("Gate9", TheProject.lanes[0].intname);
    EXPECT_EQ("Other", TheProject.lanes[1].intname);
    EXPECT_EQ("Gate9", TheProject.processors[0].refIntegrator);
    EXPECT_EQ("gate1", TheProject.processors[1].refIntegrator);
    EXPECT_EQ("<INTNAME>Gate9<\\INTNAME>", n.settings.AfterLast('\n'));
    // The instance is stopped under its old name and started again with the new text.
    EXPECT_EQ((std::vector<std::string>{"GetSettings", "Stop", "SetSettings", "Start"}),
              SettingOps(FakeJournal::Calls().at(0).instance));
    // Stop gets the old name with the id, so the plug-in is stopped before the record is renamed.
    EXPECT_EQ((std::vector<std::string>{"Gate1 1"}), ArgsOf("Stop"));
    EXPECT_EQ((std::vector<std::string>{std::string(n.settings.utf8_str())}), ArgsOf("SetSettings"));
    EXPECT_EQ("Gate9", pane->list->GetItemText(0, 0));
    EXPECT_EQ(haltResume, halt.journal);
    // The lane message comes first and only for a rename; the list settings follow the list
    // update.
    EXPECT_EQ((std::vector<std::string>{"lane", "6092", "wblist", "6098"}), mainWindow.Journal());
    std::vector<WBListSettings> sent = mainWindow.ListSettings();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Gate9", sent[0].integratorName);
    EXPECT_EQ("Yes", sent[0].checkWhitelist);
    // The description has no blacklist choice, so that field is sent empty instead of with a
    // made-up default.
    EXPECT_EQ("", sent[0].checkBlacklist);
    // Not touched by the answer, so the default of the description comes through.
    EXPECT_EQ("In", sent[0].transitDirection);
    EXPECT_EQ("2", sent[0].whitelistTolerance);
    EXPECT_EQ("1", sent[0].blacklistTolerance);
    ExpectLocksFree();

    // Keeping the name: no lane update, the list settings all the same.
    Select(0);
    ClearJournals();
    // The integrator's own name must not count as a duplicate of itself.
    AnswerSettings("Gate9");
    Click(IntegratorDlg::ID_MODIFY);
    EXPECT_EQ((std::vector<std::string>{"6092", "wblist", "6098"}), mainWindow.Journal());
    ASSERT_EQ(1u, mainWindow.ListSettings().size());
    EXPECT_EQ("Gate9", mainWindow.ListSettings()[0].integratorName);
    // The mode is never changed after the add.
    EXPECT_EQ(0, TheProject.integrators[0].OpMode);
}

TEST_F(IntegratorPaneTest, CancelledModifyResumesTellingOnlyTheCameraPaneAndNoKeepsTheIntegrator)
{
    Add("Gate1");
    // Kept to show that a cancelled dialog leaves the text as it was, tag included.
    const wxString before = TheProject.integrators[0].settings;
    Select(0);
    ClearJournals();
    prompts.Expect("modal", "Fake Integrator", "0");
    Click(IntegratorDlg::ID_MODIFY);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());   // the camera pane, after the halt
    EXPECT_EQ(before, TheProject.integrators[0].settings);
    // The plug-in is stopped only after the dialog is accepted, so a cancel never interrupts it.
    EXPECT_TRUE(ArgsOf("Stop").empty());

    // The list was not rebuilt: the row is still selected. A refused name re-shows the dialog.
    EXPECT_EQ(1, pane->selectedId);
    // Integrators and lanes may not share a name, so this lane makes "L1" unusable for the rename.
    AddLaneRecord("L1", "");
    ClearJournals();
    AnswerSettings("L1");
    prompts.Expect("message", "Lane name needs to be unique", "ok");
    // The prompts are met in this order: the answer with the taken name, the refusal, then the
    // dialog again, which is cancelled to end the loop.
    prompts.Expect("modal", "Fake Integrator", "0");
    Click(IntegratorDlg::ID_MODIFY);
    EXPECT_EQ("Gate1", TheProject.integrators[0].name);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());   // the camera pane, after the halt

    // "No" still resumes and tells the main window; nothing selected is the same.
    ClearJournals();
    prompts.Expect("message", "Remove Lane?", "no");
    Click(IntegratorDlg::ID_REMOVE);
    EXPECT_EQ(1u, TheProject.integrators.GetCount());
    // Unlike the lane pane, the question is asked inside the halt, so even "no" leaves a halt and
    // a resume.
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    // "Yes" removes it; lanes keep the name.
    TheProject.lanes[0].intname = "Gate1";
    Select(0);
    ClearJournals();
    prompts.Expect("message", "Remove Lane?", "yes");
    Click(IntegratorDlg::ID_REMOVE);
    EXPECT_TRUE(TheProject.integrators.IsEmpty());
    // The lane goes on naming an integrator that no longer exists; removal does not clear such
    // references.
    EXPECT_EQ("Gate1", TheProject.lanes[0].intname);
    // The plug-in is stopped under its name and id as part of the removal.
    EXPECT_EQ((std::vector<std::string>{"Gate1 1"}), ArgsOf("Stop"));
    EXPECT_EQ((std::vector<std::string>{"6092", "6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(IntegratorPaneTest, OwnDialogRestartsWithTheAcceptedStateAndNeverRenames)
{
    // The plug-in now shows its own dialog, which returns 0 as if cancelled. No prompt is queued,
    // since the generic dialog does not appear.
    FakeScript::SetOwnDialog("integrator", true, 0);
    const int live = FakeJournal::LiveObjects();
    pane->grid->SetPropertyValue("Name", "Own1");
    Click(IntegratorDlg::ID_ADD);
    EXPECT_TRUE(TheProject.integrators.IsEmpty());
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    // The dropped instance is stopped as well, with a blank name and id 0, because it never became
    // a record.
    EXPECT_EQ((std::vector<std::string>{"  0"}), ArgsOf("Stop"));
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    FakeScript::SetOwnDialog("integrator", true, 1);
    ClearJournals();
    // The name row still holds "Own1" from the cancelled try, so it is not set again.
    Click(IntegratorDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Own1"}), Names());
    Integrator& n = TheProject.integrators[0];
    // The text is the plug-in's own state, so it opens with its description tag and not with the
    // <RETURN> of a generic answer.
    EXPECT_TRUE(n.settings.StartsWith("<INTEGRATORPLUGIN>"));
    EXPECT_TRUE(n.settings.EndsWith("<INTNAME>Own1<\\INTNAME>"));
    const int instance = FakeJournal::CallsOf("integrator", "ShowSettings").at(0).instance;
    // One instance goes through all five calls, whereas the generic add resets a separate
    // prototype. The state is read after the dialog, tagged, handed back and only then started.
    EXPECT_EQ((std::vector<std::string>{"SetSettings", "ShowSettings", "GetSettings", "SetSettings", "Start"}),
              SettingOps(instance));
    EXPECT_EQ((std::vector<std::string>{"6092", "6098"}), mainWindow.Journal());

    // Modify: the accepted state reaches the threads: stopped under its name, the tagged
    // text applied, started again with the site, all inside the halt.
    Select(0);
    ClearJournals();
    Click(IntegratorDlg::ID_MODIFY);
    // The dialog opens while the plug-in is running, and Stop comes only once it is accepted. The
    // settings are then changed between Stop and Start, never under a running instance.
    EXPECT_EQ((std::vector<std::string>{"ShowSettings", "Stop", "GetSettings", "SetSettings", "Start"}),
              SettingOps(instance));
    EXPECT_EQ((std::vector<std::string>{"Own1 1"}), ArgsOf("Stop"));
    EXPECT_TRUE(n.settings.EndsWith("<INTNAME>Own1<\\INTNAME>"));
    EXPECT_EQ((std::vector<std::string>{std::string(n.settings.utf8_str())}), ArgsOf("SetSettings"));
    EXPECT_EQ((std::vector<std::string>{"1 Dock 7 127.0.0.1 transits gate pw main=frame"}), ArgsOf("Start"));
    EXPECT_EQ("Own1", n.name);
    EXPECT_EQ(haltResume, halt.journal);
    // This way of modifying cannot change the name, so no 6092 is sent.
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    // Not confirmed: the state stays and the plug-in runs on.
    FakeScript::SetOwnDialog("integrator", true, 0);
    // A text the plug-in would never give, so any overwriting shows.
    n.settings = "kept";
    Select(0);
    ClearJournals();
    Click(IntegratorDlg::ID_MODIFY);
    EXPECT_EQ("kept", n.settings);
    // No Stop and no Start: the running instance is left untouched.
    EXPECT_EQ((std::vector<std::string>{"ShowSettings"}), SettingOps(instance));
    ExpectLocksFree();
}
