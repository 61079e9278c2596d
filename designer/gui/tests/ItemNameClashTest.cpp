// Names form one name space across the six kinds of items: the integrator and
// post-processor panes refuse, on add and on rename, a name any item already bears, exactly
// as written, and change nothing.
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "DialogFixture.h"
#include "IntegratorDlg.h"
#include "ParametriScheda.h"
#include "ProcessorDlg.h"

namespace {
const char* const kTaken[] = {"B1", "C1", "I1", "L1", "T1", "P1"};

class ItemNameClashTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        if (!WxTestEnvironment::Ready()) return;
        ClearFakeJournal();
        Board b;
        b.name = "B1";
        b.id = 1;
        TheProject.boards.Add(b);
        Camera c;
        c.name = "C1";
        c.id = 1;
        TheProject.cameras.Add(c);
        Integrator n;
        n.name = "I1";
        n.id = 1;
        n.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
        TheProject.integrators.Add(n);
        Lane l;
        l.name = "L1";
        l.id = 1;
        TheProject.lanes.Add(l);
        Trigger t;
        t.name = "T1";
        t.id = 1;
        TheProject.triggers.Add(t);
        PostProcessor p;
        p.name = "P1";
        p.id = 1;
        p.refIntegrator = "I1";
        p.plugin = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
        TheProject.processors.Add(p);
        integratorPane = new IntegratorDlg(parent);
        processorPane = new ProcessorDlg(parent);
    }
    static void Click(wxWindow* pane, int id)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(pane->FindWindow(id));
        pane->ProcessWindowEvent(e);
        RunPending();
    }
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
        EXPECT_EQ("I1", TheProject.integrators[0].name);
        EXPECT_EQ(1u, TheProject.processors.GetCount());
        EXPECT_EQ("P1", TheProject.processors[0].name);
        EXPECT_EQ("I1", TheProject.processors[0].refIntegrator);
        EXPECT_TRUE(TheProject.integrators[0].settings.empty());
        EXPECT_TRUE(TheProject.processors[0].settings.empty());
        // The lane L1 runs after every resume, and its thread takes the locks too.
        TheProject.StopLanes();
        ExpectLocksFree();
    }

    IntegratorDlg* integratorPane = nullptr;
    ProcessorDlg* processorPane = nullptr;
};
}

TEST_F(ItemNameClashTest, AddRefusesEveryTakenNameBeforeAnythingStops)
{
    for (const char* name : kTaken) {
        SCOPED_TRACE(name);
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
    integratorPane->grid->SetPropertyValue("Name", "b1");
    prompts.Expect("modal", "Fake Integrator", "", [](wxDialog& d) {
        static_cast<ParametriScheda&>(d).WriteAnswer();
        return 1;
    });
    Click(integratorPane, IntegratorDlg::ID_ADD);
    processorPane->grid->SetPropertyValue("Name", "c1\tx");
    prompts.Expect("modal", "Fake Processor", "", [](wxDialog& d) {
        static_cast<ParametriScheda&>(d).WriteAnswer();
        return 1;
    });
    Click(processorPane, ProcessorDlg::ID_ADD);
    ASSERT_EQ(2u, TheProject.integrators.GetCount());
    EXPECT_EQ("b1", TheProject.integrators[1].name);
    ASSERT_EQ(2u, TheProject.processors.GetCount());
    EXPECT_EQ("c1\tx", TheProject.processors[1].name);
    TheProject.StopLanes();
    ExpectLocksFree();
}

TEST_F(ItemNameClashTest, RenameRefusesEveryOtherItemsNameAndKeepsItsOwn)
{
    for (const char* name : kTaken) {
        SCOPED_TRACE(name);
        // The own name is no clash: only the other kinds' names are refused.
        if (std::string(name) != "I1") {
            SelectFirst(integratorPane->list);
            AnswerName("Fake Integrator", name);
            prompts.Expect("message", "Lane name needs to be unique", "ok");
            prompts.Expect("modal", "Fake Integrator", "0");
            Click(integratorPane, IntegratorDlg::ID_MODIFY);
        }
        if (std::string(name) != "P1") {
            SelectFirst(processorPane->list);
            AnswerName("Fake Processor", name);
            prompts.Expect("message", "Post Processor name needs to be unique", "ok");
            prompts.Expect("modal", "Fake Processor", "0");
            Click(processorPane, ProcessorDlg::ID_MODIFY);
        }
        EXPECT_TRUE(mainWindow.Journal().empty());
        ExpectUnchanged();
    }
    EXPECT_TRUE(FakeJournal::CallsOf("integrator", "Stop").empty());
    EXPECT_TRUE(FakeJournal::CallsOf("processor", "Stop").empty());

    // Keeping its own name is a valid modification.
    SelectFirst(integratorPane->list);
    AnswerName("Fake Integrator", "I1");
    Click(integratorPane, IntegratorDlg::ID_MODIFY);
    EXPECT_EQ("I1", TheProject.integrators[0].name);
    EXPECT_EQ(1u, FakeJournal::CallsOf("integrator", "Stop").size());
    SelectFirst(processorPane->list);
    AnswerName("Fake Processor", "P1");
    Click(processorPane, ProcessorDlg::ID_MODIFY);
    EXPECT_EQ("P1", TheProject.processors[0].name);
    EXPECT_EQ(1u, FakeJournal::CallsOf("processor", "Stop").size());
    TheProject.StopLanes();
    ExpectLocksFree();
}
