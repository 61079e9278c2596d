// Names form one name space across the six kinds of items: the integrator and
// post-processor panes refuse, on add and on rename, a name any item already bears, exactly
// as written, and change nothing.
#include <gmock/gmock.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "DialogFixture.h"
#include "IntegratorDlg.h"
#include "ParametriScheda.h"
#include "ProcessorDlg.h"

namespace {
// Sends the panes hand-made wx events and answers their dialogs from `prompts`. The answers are
// queued before the click, because a message or modal dialog comes up while the click is still
// being handled.
class ItemNameClashTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A return from the base SetUp does not end this one, so readiness is asked here before
        // any window is made; both pane pointers then stay null.
        if (!WxTestEnvironment::Ready()) return;
        ClearFakeJournal();
        taken = AddItemOfEveryKind();
        integratorPane = new IntegratorDlg(parent);
        processorPane = new ProcessorDlg(parent);
    }
    static void Click(wxWindow* pane, int id)
    {
        // The button's own window is set as the event's source. The pane handles the event before
        // ProcessWindowEvent returns, and RunPending then works off what the handler left queued.
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(pane->FindWindow(id));
        pane->ProcessWindowEvent(e);
        RunPending();
    }
    // Tells the pane that row 0 was selected, without selecting it in the control. Index, item id
    // and item data are all filled in, so a handler may read the row by whichever it uses. The
    // list must have at least one row.
    static void SelectFirst(wxListCtrl* list)
    {
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, list->GetId());
        e.SetEventObject(list);
        e.m_itemIndex = 0;
        e.m_item.SetId(0);
        e.m_item.SetData(list->GetItemData(0));
        list->GetEventHandler()->ProcessEvent(e);
    }
    // The generic dialog answered with a name, then "Update".
    void AnswerName(const char* title, const wxString& name)
    {
        // The name is captured by value because the callback runs only after this method has
        // returned. The cast is unchecked: `title` has to belong to a ParametriScheda dialog.
        prompts.Expect("modal", title, "", [name](wxDialog& d) {
            auto& p = static_cast<ParametriScheda&>(d);
            p.grid->SetPropertyValue(p.nameRowLabel, name);
            p.WriteAnswer();
            return 1;
        });
    }
    void ExpectUnchanged()
    {
        EXPECT_EQ(1u, TheProject.integrators.GetCount());
        EXPECT_EQ("HeldIntegrator", TheProject.integrators[0].name);
        EXPECT_EQ(1u, TheProject.processors.GetCount());
        EXPECT_EQ("HeldProcessor", TheProject.processors[0].name);
        // The processor refers to its integrator by name, so a rename carried half way through
        // would show here even with the counts right.
        EXPECT_EQ("HeldIntegrator", TheProject.processors[0].refIntegrator);
        EXPECT_TRUE(TheProject.integrators[0].settings.empty());
        EXPECT_TRUE(TheProject.processors[0].settings.empty());
        // The held lane runs after every resume, and its thread takes the locks too.
        TheProject.StopLanes();
        ExpectLocksFree();
    }

    std::vector<wxString> taken;
    IntegratorDlg* integratorPane = nullptr;
    ProcessorDlg* processorPane = nullptr;
};
}

// On add the name comes from the pane's own grid and is judged first: both journals must still be
// empty after each pair of refusals, which shows that nothing was halted for a name that could not
// be used.
TEST_F(ItemNameClashTest, AddRefusesEveryTakenNameBeforeAnythingStops)
{
    for (const wxString& name : taken) {
        SCOPED_TRACE(name.ToStdString());
        integratorPane->grid->SetPropertyValue("Name", name);
        prompts.Expect("message", "Lane name needs to be unique", "ok");
        Click(integratorPane, IntegratorDlg::ID_ADD);
        processorPane->grid->SetPropertyValue("Name", name);
        prompts.Expect("message", "Post Processor name needs to be unique", "ok");
        Click(processorPane, ProcessorDlg::ID_ADD);
        EXPECT_TRUE(halt.journal.empty());
        EXPECT_TRUE(mainWindow.Journal().empty());
        ExpectUnchanged();
    }
    // The other refusals of the name rule, before anything stops too.
    const struct {
        const char* name;
        const char* integratorWarning;
        const char* processorWarning;
    } refused[] = {
        {"", "Lane name not specified", "Post Processor name not specified"},
        {"Gate 1", "Lane name cannot contain spaces", "Post Processor name cannot contain spaces"},
        {"a<\\b", "Lane name not valid", "Post Processor name not valid"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        integratorPane->grid->SetPropertyValue("Name", r.name);
        prompts.Expect("message", r.integratorWarning, "ok");
        Click(integratorPane, IntegratorDlg::ID_ADD);
        processorPane->grid->SetPropertyValue("Name", r.name);
        prompts.Expect("message", r.processorWarning, "ok");
        Click(processorPane, ProcessorDlg::ID_ADD);
        EXPECT_TRUE(halt.journal.empty());
        ExpectUnchanged();
    }

    // Letter case makes names different; a tab is no blank.
    integratorPane->grid->SetPropertyValue("Name", "heldboard");
    prompts.Expect("modal", "Fake Integrator", "", [](wxDialog& d) {
        static_cast<ParametriScheda&>(d).WriteAnswer();
        return 1;
    });
    Click(integratorPane, IntegratorDlg::ID_ADD);
    processorPane->grid->SetPropertyValue("Name", "HeldCamera\tx");
    prompts.Expect("modal", "Fake Processor", "", [](wxDialog& d) {
        static_cast<ParametriScheda&>(d).WriteAnswer();
        return 1;
    });
    Click(processorPane, ProcessorDlg::ID_ADD);
    // ASSERT, since the next line reads element 1, which exists only if the add went through.
    ASSERT_EQ(2u, TheProject.integrators.GetCount());
    EXPECT_EQ("heldboard", TheProject.integrators[1].name);
    ASSERT_EQ(2u, TheProject.processors.GetCount());
    EXPECT_EQ("HeldCamera\tx", TheProject.processors[1].name);
    TheProject.StopLanes();
    ExpectLocksFree();
}

// On rename the name is typed in the dialog that Modify opens, so a refusal comes only after that
// dialog was accepted. Three prompts are queued for each refused name: the answer with the name,
// the warning, and the dialog opened once more, which 0 gives up.
TEST_F(ItemNameClashTest, RenameRefusesEveryOtherItemsNameAndKeepsItsOwn)
{
    for (const wxString& name : taken) {
        SCOPED_TRACE(name.ToStdString());
        // The own name is no clash: only the other kinds' names are refused.
        if (name != "HeldIntegrator") {
            SelectFirst(integratorPane->list);
            AnswerName("Fake Integrator", name);
            prompts.Expect("message", "Lane name needs to be unique", "ok");
            prompts.Expect("modal", "Fake Integrator", "0");
            Click(integratorPane, IntegratorDlg::ID_MODIFY);
        }
        if (name != "HeldProcessor") {
            SelectFirst(processorPane->list);
            AnswerName("Fake Processor", name);
            prompts.Expect("message", "Post Processor name needs to be unique", "ok");
            prompts.Expect("modal", "Fake Processor", "0");
            Click(processorPane, ProcessorDlg::ID_MODIFY);
        }
        // Each also holds for an empty journal: this proves that no other message was sent, not
        // that one was.
        EXPECT_THAT(mainWindow.Journal(), ::testing::Each(::testing::Eq("6098")));   // the camera pane, after each halt
        ExpectUnchanged();
    }
    // No refused rename got as far as stopping an item. The counts are still 0 here, so the single
    // Stop expected after each valid rename below comes from that rename.
    EXPECT_TRUE(FakeJournal::CallsOf("integrator", "Stop").empty());
    EXPECT_TRUE(FakeJournal::CallsOf("processor", "Stop").empty());

    // Keeping its own name is a valid modification.
    SelectFirst(integratorPane->list);
    AnswerName("Fake Integrator", "HeldIntegrator");
    Click(integratorPane, IntegratorDlg::ID_MODIFY);
    EXPECT_EQ("HeldIntegrator", TheProject.integrators[0].name);
    EXPECT_EQ(1u, FakeJournal::CallsOf("integrator", "Stop").size());
    SelectFirst(processorPane->list);
    AnswerName("Fake Processor", "HeldProcessor");
    Click(processorPane, ProcessorDlg::ID_MODIFY);
    EXPECT_EQ("HeldProcessor", TheProject.processors[0].name);
    EXPECT_EQ(1u, FakeJournal::CallsOf("processor", "Stop").size());
    TheProject.StopLanes();
    ExpectLocksFree();
}
