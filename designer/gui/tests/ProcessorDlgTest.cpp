// The post-processor pane on the fake post-processor: adding bound to a reference
// integrator, modifying, removing, each inside the halt of the project, and an integrator's
// list settings carried over to the post-processors bound to it.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "DialogFixture.h"
#include "ParametriScheda.h"
#include "PluginSettingsText.h"
#include "ProcessorDlg.h"

namespace {
// One parameter block in the tag format the settings grid reads, in which a closing tag starts
// with a backslash, hence the doubled ones in the literal. sel holds the options of a CHOICE
// parted by semicolons, such as "Yes;No", and is empty for the other types. def is the value the
// row starts with.
wxString Param(const char* name, const char* type, const char* sel, const char* def)
{
    return wxString::Format("<PARAMETER>\n<NAME>%s<\\NAME>\n<TYPE>%s<\\TYPE>\n<SEL>%s<\\SEL>\n<DEFAULT>%s<\\DEFAULT>\n<\\PARAMETER>\n",
                            name, type, sel, def);
}

// The title here is also the caption the scripted "Fake Processor" prompts are matched against.
// The order in which the Param blocks are joined is the order in which Values later returns them.
wxString Description(const wxString& params)
{
    return "<PROCESSORPLUGIN>\n<TITLE>Fake Processor<\\TITLE>\n" + params + "<\\PROCESSORPLUGIN>\n";
}

// The VALUEs of an answer, in order.
std::vector<std::string> Values(const wxString& answer)
{
    std::vector<std::string> out;
    SettingsValueReader reader(answer);
    wxString v;
    while (reader.Next(v)) out.push_back(v.ToStdString());
    return out;
}

// The calls an instance got, without the board thread's pin exchange, which runs after
// every resume.
std::vector<std::string> SettingOps(int instance)
{
    std::vector<std::string> out;
    for (const std::string& op : FakeJournal::Ops("processor", instance))
        if (op != "SetPinStates" && op != "GetPinCommands" && op != "UsesBoardPins") out.push_back(op);
    return out;
}

// Arguments of one operation on one instance, one entry per call. Comparing the whole vector with
// a single entry therefore also proves that the call was made exactly once.
std::vector<std::string> ArgsOf(const char* op, int instance)
{
    std::vector<std::string> out;
    for (const FakeCall& c : FakeJournal::CallsOf("processor", op))
        if (c.instance == instance) out.push_back(c.args);
    return out;
}

// Drives a real ProcessorDlg through its buttons. A test queues its expected prompts, clicks, and
// then compares three records: the halt journal, the main window's messages and the fake plug-in's
// calls, besides the project's own list.
class ProcessorPaneTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // With no usable wx environment no pane is built, so the pointer stays null and the site
        // settings are not touched.
        if (!WxTestEnvironment::Ready()) return;
        ClearFakeJournal();
        pane = new ProcessorDlg(parent);
        parent->SetClientSize(420, 700);
        pane->SetSize(420, 700);
        wxMutexLocker l(TheProject.siteSettingsMutex);
        TheProject.siteSettings.placeName = "Dock";
        TheProject.siteSettings.placeId = 7;
        TheProject.siteSettings.dbServer = "127.0.0.1";
        TheProject.siteSettings.dbName = "transits";
        TheProject.siteSettings.dbUser = "gate";
    }
    void TearDown() override
    {
        // TheProject is global and outlives the fixture, so the site values are put back to their
        // defaults before the next test sees them.
        TheProject.siteSettings = SiteSettings();
        DialogTest::TearDown();
    }
    void Click(int id) { ClickButton(pane, id); }
    void Select(int row) { SelectRow(pane->list, ProcessorDlg::ID_LIST, row); }
    // A running post-processor as the project holds it, with a new fake instance.
    PostProcessor& Bound(const char* name, const char* reference)
    {
        PostProcessor p;
        p.name = name;
        p.id = TheProject.GetNextPostProcessorId();
        p.refIntegrator = reference;
        p.plugin = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
        // EXPECT and not ASSERT, because an ASSERT returns without a value and would not compile
        // in a function that returns a reference. After a failure the record is still added, with
        // its null plug-in.
        EXPECT_NE(nullptr, p.plugin);
        wxMutexLocker lock(ProcessorsMutex);
        TheProject.processors.Add(p);
        return TheProject.processors.Last();
    }
    // The record carries just a name and an id and has no plug-in, which is enough for the
    // reference choices. An open grid does not pick it up: call BuildPropertyGrid afterwards to
    // offer it.
    void AddIntegratorRecord(const char* name, int id)
    {
        Integrator n;
        n.name = name;
        n.id = id;
        wxMutexLocker lock(IntegratorsMutex);
        TheProject.integrators.Add(n);
    }
    // Called right before the action under test, so that the comparisons after it do not see calls
    // or messages left by the preparation. The project's lists and the queued prompts stay as they
    // are.
    void ClearJournals()
    {
        halt.journal.clear();
        mainWindow.Clear();
        ClearFakeJournal();
    }
    // The generic dialog's answer: the name row (when there is one) set, then "Update".
    void AnswerSettings(const wxString& name = wxString())
    {
        // The answer is queued now and runs later, inside the click that opens the dialog, so name
        // is captured by value. WriteAnswer has to come before the return of 1, since the pane
        // takes the text the dialog has written once it is confirmed.
        prompts.Expect("modal", "Fake Processor", "", [name](wxDialog& d) {
            auto& p = static_cast<ParametriScheda&>(d);
            if (p.nameRowMode) p.grid->SetPropertyValue(p.nameRowLabel, name);
            p.WriteAnswer();
            return 1;
        });
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < TheProject.processors.GetCount(); ++i)
            out.push_back(TheProject.processors[i].name.ToStdString());
        return out;
    }

    ProcessorDlg* pane = nullptr;
    // The whole halt journal of one command. Comparing with both entries catches a command that
    // leaves early without resuming the project, and also one that halts twice.
    const std::vector<std::string> haltResume{"halt", "resume"};
};
}

TEST_F(ProcessorPaneTest, ListSettingsReachOnlyTheGenericProcessorsBoundToTheIntegrator)
{
    // Despite its name this has six rows: "Server", which no transit value addresses, and the five
    // that ApplyTransitSettings can fill. The first must come through as "db1".
    const wxString five = Description(
        Param("Server", "STRING", "", "db1") + Param("Transit Direction", "CHOICE", "Both;In;Out", "Both") +
        Param("Check Whitelist", "CHOICE", "Yes;No", "No") + Param("Check Blacklist", "CHOICE", "Yes;No", "Yes") +
        Param("Whitelist Tolerance", "INT", "", "0") + Param("Blacklist Tolerance", "INT", "", "1"));
    // Two of the five rows, the tolerance typed STRING with the text "x" instead of INT. It is
    // still replaced by "3", so the row is found by its name and not by its type.
    const wxString some =
        Description(Param("Check Blacklist", "CHOICE", "Yes;No", "Yes") + Param("Whitelist Tolerance", "STRING", "", "x"));
    ClearFakeJournal();   // the instances below are 2 to 5
    // A script key with a number applies to that one instance and is set before the instance
    // exists. The first Bound call gets number 2, the next 3, and so on.
    FakeScript::SetSettingsDescription("processor#2", five.ToStdString());
    FakeScript::SetSettingsDescription("processor#3", some.ToStdString());
    FakeScript::SetSettingsDescription("processor#4", five.ToStdString());
    FakeScript::SetOwnDialog("processor#4", true);
    FakeScript::SetSettingsDescription("processor#5", five.ToStdString());
    Bound("AllRows", "Gate1");
    Bound("SomeRows", "Gate1");
    Bound("OwnDialog", "Gate1");
    // Differs from "Gate1" by case alone. It must not be touched, which makes the match on the
    // integrator's name case sensitive.
    Bound("OtherCase", "gate1");
    ClearJournals();

    // The blacklist tolerance is empty: its row keeps the post-processor's own value.
    pane->ApplyTransitSettings("Gate1", "Out", "Yes", "No", "3", "");

    // The state is read first, because the new answer is built on it, and the plug-in is stopped
    // before it gets new settings and started after them.
    const std::vector<std::string> restart{"GetSettings", "Stop", "SetSettings", "Start"};
    EXPECT_EQ(restart, SettingOps(2));
    EXPECT_EQ((std::vector<std::string>{"AllRows 1"}), ArgsOf("Stop", 2));
    EXPECT_EQ((std::vector<std::string>{"1 Dock 7 127.0.0.1 transits gate"}), ArgsOf("Start", 2));
    const wxString all = TheProject.processors[0].settings;
    // The call gave Out, Yes, No, 3 and an empty text. Direction, both checks and the whitelist
    // tolerance take the new values, while "db1" and the blacklist tolerance 1 are the rows' own.
    EXPECT_EQ((std::vector<std::string>{"db1", "Out", "Yes", "No", "3", "1"}), Values(all));
    EXPECT_EQ((std::vector<std::string>{std::string(all.utf8_str())}), ArgsOf("SetSettings", 2));

    // Only the rows it has, none added.
    EXPECT_EQ(restart, SettingOps(3));
    const wxString someAnswer = TheProject.processors[1].settings;
    EXPECT_EQ((std::vector<std::string>{"No", "3"}), Values(someAnswer));
    EXPECT_FALSE(someAnswer.Contains("Transit Direction"));
    EXPECT_EQ((std::vector<std::string>{std::string(someAnswer.utf8_str())}), ArgsOf("SetSettings", 3));

    // An own dialog's state and another integrator's post-processor are left alone.
    EXPECT_TRUE(SettingOps(4).empty());
    EXPECT_TRUE(SettingOps(5).empty());
    EXPECT_TRUE(TheProject.processors[2].settings.empty());
    EXPECT_TRUE(TheProject.processors[3].settings.empty());
    ExpectLocksFree();

    // An integrator no post-processor is bound to changes nothing.
    ClearFakeJournal();
    pane->ApplyTransitSettings("Nobody", "In", "No", "No", "1", "1");
    EXPECT_TRUE(FakeJournal::Calls().empty());
    EXPECT_TRUE(mainWindow.Journal().empty());
}

TEST_F(ProcessorPaneTest, EmptyValuesLeaveTheProcessorsOwnRows)
{
    // Bound leaves the stored settings empty, so finding "No" in them after a call with empty
    // values shows that the plug-in's own state was read and stored. The second call then changes
    // this row alone to "Yes".
    const wxString desc = Description(Param("Check Whitelist", "CHOICE", "Yes;No", "No"));
    ClearFakeJournal();
    FakeScript::SetSettingsDescription("processor#2", desc.ToStdString());
    Bound("Out1", "Gate1");
    // Every value empty: the post-processor is restarted with its own values.
    pane->ApplyTransitSettings("Gate1", "", "", "", "", "");
    EXPECT_EQ((std::vector<std::string>{"No"}), Values(TheProject.processors[0].settings));
    pane->ApplyTransitSettings("Gate1", "", "Yes", "", "", "");
    EXPECT_EQ((std::vector<std::string>{"Yes"}), Values(TheProject.processors[0].settings));
}

TEST_F(ProcessorPaneTest, AddBindsTheChosenIntegratorAndStartsWithTheSite)
{
    // The entry for no integrator has the value -1, which cannot be mistaken for the ids 4 and 9
    // used further down.
    const wxPGChoices& none = pane->grid->GetPropertyByName("Reference Gate")->GetChoices();
    ASSERT_EQ(1u, none.GetCount());
    EXPECT_EQ("No Integrator", none.GetLabel(0));
    EXPECT_EQ(-1, none.GetValue(0));

    // Without integrators the reference is the text "No Integrator".
    pane->grid->SetPropertyValue("Name", "Out1");
    // Queued before the click, because the dialog runs modally inside the handler and needs its
    // answer by then.
    AnswerSettings();
    Click(ProcessorDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Out1"}), Names());
    const PostProcessor& first = TheProject.processors[0];
    EXPECT_EQ(1, first.id);
    EXPECT_EQ("No Integrator", first.refIntegrator);
    ASSERT_NE(nullptr, first.plugin);
    EXPECT_EQ(haltResume, halt.journal);
    // In these tests 6096 is sent when a post-processor was added or removed, and 6098 at the end
    // of each command, changed or not. A cancelled or refused one therefore leaves "6098" alone.
    EXPECT_EQ((std::vector<std::string>{"6096", "6098"}), mainWindow.Journal());
    ASSERT_EQ(1, pane->list->GetItemCount());
    EXPECT_EQ("1", pane->list->GetItemText(0, 0));
    EXPECT_EQ("Out1", pane->list->GetItemText(0, 1));
    EXPECT_EQ("Fake Processor", pane->list->GetItemText(0, 2));
    EXPECT_EQ("No Integrator", pane->list->GetItemText(0, 3));
    // The prototype was reset; the new instance got the answer and was started once.
    const std::vector<FakeCall> set = FakeJournal::CallsOf("processor", "SetSettings");
    // Two calls on two instances: the reset text goes to the prototype, the answer to the new one.
    // Were the answer given to the prototype, the next post-processor added would start from the
    // settings of this one.
    ASSERT_EQ(2u, set.size());
    EXPECT_EQ("<RESET><\\RESET>", set[0].args);
    EXPECT_EQ(std::string(first.settings.utf8_str()), set[1].args);
    EXPECT_NE(set[0].instance, set[1].instance);
    const std::vector<FakeCall> start = FakeJournal::CallsOf("processor", "Start");
    ASSERT_EQ(1u, start.size());
    EXPECT_EQ("1 Dock 7 127.0.0.1 transits gate", start[0].args);
    EXPECT_TRUE(pane->grid->GetPropertyByName("Name")->GetValueAsString() == "Out1");

    // A new grid offers the integrators, valued by id, in list order.
    AddIntegratorRecord("Gate1", 4);
    AddIntegratorRecord("Gate2", 9);
    pane->BuildPropertyGrid();
    EXPECT_TRUE(pane->grid->GetPropertyByName("Name")->GetValueAsString().empty());
    wxPGProperty* ref = pane->grid->GetPropertyByName("Reference Gate");
    const wxPGChoices& offered = ref->GetChoices();
    ASSERT_EQ(3u, offered.GetCount());
    EXPECT_EQ("Gate2", offered.GetLabel(2));
    EXPECT_EQ(9, offered.GetValue(2));
    pane->grid->SetPropertyValue("Name", "Out2");
    // The grid is set by the id 9, but the record keeps the label: refIntegrator becomes "Gate2".
    // ApplyTransitSettings matches on that name.
    pane->grid->SetPropertyValue("Reference Gate", 9L);
    ClearJournals();
    AnswerSettings();
    Click(ProcessorDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Out1", "Out2"}), Names());
    EXPECT_EQ("Gate2", TheProject.processors[1].refIntegrator);
    EXPECT_EQ(2, TheProject.processors[1].id);
    EXPECT_EQ("Gate2", pane->list->GetItemText(1, 3));
    ExpectLocksFree();

    // Cancelled: nothing added, the project resumed.
    pane->grid->SetPropertyValue("Name", "Out3");
    ClearJournals();
    prompts.Expect("modal", "Fake Processor", "0");
    Click(ProcessorDlg::ID_ADD);
    EXPECT_EQ(2u, TheProject.processors.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
}

TEST_F(ProcessorPaneTest, AddWithoutATypeEndsAfterTheHalt)
{
    // An empty choice list leaves the grid without a type. Both messages appear one after the
    // other, with the project already halted, and the resume must still follow.
    pane->grid->GetPropertyByName("Type")->SetChoices(wxPGChoices());
    pane->grid->SetPropertyValue("Name", "Out1");
    prompts.Expect("message", "Post Processor type not specified", "ok");
    prompts.Expect("message", "Post processor not present", "ok");
    Click(ProcessorDlg::ID_ADD);
    EXPECT_TRUE(TheProject.processors.IsEmpty());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());
}

TEST_F(ProcessorPaneTest, OwnDialogAddKeepsTheStateOrDropsTheInstance)
{
    // A key without a number covers all instances. The last argument is the result of the
    // plug-in's own dialog: 0 drops the instance, 1 keeps it.
    FakeScript::SetOwnDialog("processor", true, 0);
    // Counted before the click, with the prototype already alive. The same count afterwards shows
    // that the instance made for the dropped dialog was destroyed and not just left out of the
    // list.
    const int live = FakeJournal::LiveObjects();
    pane->grid->SetPropertyValue("Name", "Own1");
    Click(ProcessorDlg::ID_ADD);
    EXPECT_TRUE(TheProject.processors.IsEmpty());
    EXPECT_EQ(live, FakeJournal::LiveObjects());
    const std::vector<FakeCall> stop = FakeJournal::CallsOf("processor", "Stop");
    ASSERT_EQ(1u, stop.size());
    // The dropped instance never got a name or an id from the project, so its one Stop carries
    // blanks and 0.
    EXPECT_EQ("  0", stop[0].args);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    FakeScript::SetOwnDialog("processor", true, 1);
    ClearJournals();
    Click(ProcessorDlg::ID_ADD);
    ASSERT_EQ((std::vector<std::string>{"Own1"}), Names());
    const PostProcessor& p = TheProject.processors[0];
    // The state the instance gives after its dialog, without a name tag.
    EXPECT_TRUE(p.settings.StartsWith("<PROCESSORPLUGIN>"));
    EXPECT_FALSE(p.settings.Contains("INTNAME"));
    // The instance that showed its dialog is the one that was added, so its number is taken from
    // that call. GetSettings must come after ShowSettings, or the stored state would miss what the
    // user entered.
    const int instance = FakeJournal::CallsOf("processor", "ShowSettings").at(0).instance;
    EXPECT_EQ((std::vector<std::string>{"SetSettings", "ShowSettings", "GetSettings", "Start"}),
              SettingOps(instance));
    EXPECT_EQ((std::vector<std::string>{"6096", "6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(ProcessorPaneTest, ModifyRenamesOnlyItselfAndTellsOnlyTheCameraPane)
{
    AddIntegratorRecord("Gate1", 1);
    pane->BuildPropertyGrid();
    pane->grid->SetPropertyValue("Name", "Out1");
    pane->grid->SetPropertyValue("Reference Gate", 1L);
    AnswerSettings();
    Click(ProcessorDlg::ID_ADD);
    ASSERT_EQ(1u, TheProject.processors.GetCount());

    // Nothing selected: halt and resume only.
    ClearJournals();
    Click(ProcessorDlg::ID_MODIFY);
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());   // the camera pane, after the halt
    // With no row selected there is no plug-in to work on, so none of the four restart steps may
    // appear.
    for (const char* op : {"GetSettings", "Stop", "SetSettings", "Start"})
        EXPECT_TRUE(FakeJournal::CallsOf("processor", op).empty()) << op;

    // A taken name is refused and the same dialog comes back with the entry kept.
    Select(0);
    ClearJournals();
    prompts.Expect("modal", "Fake Processor", "", [](wxDialog& d) {
        auto& p = static_cast<ParametriScheda&>(d);
        // The single post-processor is called "Out1", so what makes "Gate1" taken is the
        // integrator added above: names are unique across both lists.
        p.grid->SetPropertyValue(p.nameRowLabel, "Gate1");
        p.WriteAnswer();
        return 1;
    });
    prompts.Expect("message", "Post Processor name needs to be unique", "ok");
    prompts.Expect("modal", "Fake Processor", "", [](wxDialog& d) {
        auto& p = static_cast<ParametriScheda&>(d);
        EXPECT_EQ("Gate1", p.grid->GetPropertyByName(p.nameRowLabel)->GetValueAsString());
        p.grid->SetPropertyValue(p.nameRowLabel, "Out9");
        p.WriteAnswer();
        return 1;
    });
    Click(ProcessorDlg::ID_MODIFY);
    const PostProcessor& p = TheProject.processors[0];
    EXPECT_EQ("Out9", p.name);
    EXPECT_EQ("Gate1", p.refIntegrator);
    EXPECT_EQ((std::vector<std::string>{"GetSettings", "Stop", "SetSettings", "Start"}),
              SettingOps(FakeJournal::Calls().at(0).instance));
    // Stop still gets the old name, as the plug-in is stopped before the new one is stored in the
    // record.
    EXPECT_EQ("Out1 1", FakeJournal::CallsOf("processor", "Stop").at(0).args);
    EXPECT_EQ("Out9", pane->list->GetItemText(0, 1));
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());   // the camera pane, after the halt
    ExpectLocksFree();
}

TEST_F(ProcessorPaneTest, RemoveAsksAndAlwaysResumes)
{
    pane->grid->SetPropertyValue("Name", "Out1");
    AnswerSettings();
    Click(ProcessorDlg::ID_ADD);
    // Removing works on the selected row. The test selects it again before the second click and
    // does not rely on the selection outliving the refused removal.
    Select(0);
    ClearJournals();
    prompts.Expect("message", "Remove Post Processor?", "no");
    Click(ProcessorDlg::ID_REMOVE);
    EXPECT_EQ(1u, TheProject.processors.GetCount());
    EXPECT_EQ(haltResume, halt.journal);
    EXPECT_EQ((std::vector<std::string>{"6098"}), mainWindow.Journal());

    Select(0);
    ClearJournals();
    prompts.Expect("message", "Remove Post Processor?", "yes");
    Click(ProcessorDlg::ID_REMOVE);
    EXPECT_TRUE(TheProject.processors.IsEmpty());
    EXPECT_EQ(0, pane->list->GetItemCount());
    EXPECT_EQ((std::vector<std::string>{"Out1 1"}), ArgsOf("Stop", FakeJournal::Calls().at(0).instance));
    EXPECT_EQ((std::vector<std::string>{"6096", "6098"}), mainWindow.Journal());
    ExpectLocksFree();
}

TEST_F(ProcessorPaneTest, LayoutFollowsThePaneSize)
{
    // For a height of 600 the grid takes 210 (35 percent) and the list 312 (52 percent). From top
    // to bottom: the grid ends at 210, the add button fills 212 to 237, the list 240 to 552, the
    // modify button 554 to 576 and the remove button 577 to 599, so nothing overlaps.
    const ProcessorDlg::Rects r = ProcessorDlg::LayoutRects(300, 600);
    EXPECT_EQ(wxRect(0, 0, 300, 210), r.grid);
    EXPECT_EQ(wxRect(0, 212, 300, 25), r.add);
    EXPECT_EQ(wxRect(0, 240, 300, 312), r.list);
    EXPECT_EQ(wxRect(0, 554, 300, 22), r.modify);
    EXPECT_EQ(wxRect(0, 577, 300, 22), r.remove);
    pane->SetSize(300, 600);
    EXPECT_EQ(r.list, pane->list->GetRect());
    // Rebuilding the grid keeps it in its place.
    pane->DestroyPropertyGrid();
    EXPECT_FALSE(pane->HasPropertyGrid());
    // No size event follows the rebuild, so BuildPropertyGrid itself has to give the new grid its
    // place.
    pane->BuildPropertyGrid();
    EXPECT_EQ(r.grid, pane->grid->GetRect());
}
