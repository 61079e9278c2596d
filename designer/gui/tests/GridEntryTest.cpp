// What a user types into a dialog's grid, through the X server: the value still in a row's
// editor counts when the confirm button is clicked, Return on the last row confirms, and
// Escape while a value is typed restores the row instead of closing the dialog.
#include <functional>
#include <memory>

#include <wx/button.h>
#include <wx/propgrid/propgrid.h>

#include "CameraModDlg.h"
#include "DialogFixture.h"
#include "GestioneAccesso.h"
#include "NewPrjDialog.h"
#include "ParametriScheda.h"
#include "UserInput.h"

using namespace user_input;

namespace {

class GridEntryTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        if (!WxTestEnvironment::Ready()) return;
        wxMutexLocker l(TheProject.siteSettingsMutex);
        TheProject.siteSettings.placeName = "Demo";
    }
    static wxString SiteName()
    {
        wxMutexLocker l(TheProject.siteSettingsMutex);
        return TheProject.siteSettings.placeName;
    }
    NewPrjDialog* ModifyProject()
    {
        auto* dlg = new NewPrjDialog(parent, wxDefaultPosition, wxSize(250, 400), 1);
        dlg->FillFromProject();
        dlg->SetReturnCode(-1);
        return dlg;
    }
    GestioneAccesso* LoginParameters()
    {
        auto* dlg = new GestioneAccesso(parent);
        dlg->user = "admin";
        dlg->timeout = 1;
        dlg->FillGrid();
        dlg->SetReturnCode(-1);
        return dlg;
    }
};

}  // namespace

TEST_F(GridEntryTest, TheConfirmButtonTakesWhatIsStillInTheEditor)
{
    Camera cam;
    cam.name = "Gate";
    cam.port = 8600;
    cam.FPS = 10;
    cam.bitrate = 1024000;
    struct Case {
        const char* what;
        std::function<wxDialog*()> open;
        const char* row;
        const char* typed;
        int button;
        std::function<bool(wxDialog&)> stored;
    } cases[] = {
        {"Modify Project", [this] { return ModifyProject(); }, "Site Name", "Demo2", NewPrjDialog::ID_CREATE,
         [](wxDialog& d) { return d.GetReturnCode() == 1 && SiteName() == "Demo2"; }},
        {"Login Parameters", [this] { return LoginParameters(); }, "Timeout", "7", GestioneAccesso::ID_CONFIRM,
         [](wxDialog& d) { return d.GetReturnCode() == 1 && static_cast<GestioneAccesso&>(d).timeout == 7; }},
        {"camera streaming", [&] { return new CameraModDlg(parent, "Gate", wxDefaultPosition, wxSize(300, 400), cam); },
         "Port", "9000", CameraModDlg::ID_UPDATE, [&](wxDialog&) { return cam.port == 9000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<wxDialog, void (*)(wxDialog*)> dlg(c.open(), [](wxDialog* d) { d->Destroy(); });
        auto* grid = dynamic_cast<wxPropertyGrid*>(dlg->FindWindow("wxPropertyGrid"));
        ASSERT_NE(nullptr, grid);
        dlg->Show();
        ASSERT_TRUE(TypeIntoRow(grid, c.row, c.typed));
        ClickWithMouse(dlg->FindWindow(c.button));
        EXPECT_TRUE(WaitFor([&] { return c.stored(*dlg); }));
        EXPECT_EQ(c.typed, grid->GetPropertyValueAsString(c.row));
    }

    // A negative time-out typed and confirmed at once meets its check.
    std::unique_ptr<GestioneAccesso, void (*)(GestioneAccesso*)> login(LoginParameters(),
                                                                     [](GestioneAccesso* d) { d->Destroy(); });
    login->Show();
    prompts.Expect("message", "The timeout cannot be negative", "ok");
    ASSERT_TRUE(TypeIntoRow(login->grid, "Timeout", "-2"));
    ClickWithMouse(login->FindWindow(GestioneAccesso::ID_CONFIRM));
    EXPECT_TRUE(WaitFor([&] { return prompts.Pending() == 0; }));
    EXPECT_EQ(-1, login->GetReturnCode());
}

TEST_F(GridEntryTest, ReturnOnTheLastRowConfirmsEscapeRestoresATypedRow)
{
    std::unique_ptr<GestioneAccesso, void (*)(GestioneAccesso*)> login(LoginParameters(),
                                                                     [](GestioneAccesso* d) { d->Destroy(); });
    login->Show();
    ASSERT_TRUE(TypeIntoRow(login->grid, "Timeout", "7"));
    PressKey(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return login->GetReturnCode() == 1; }));
    EXPECT_EQ(7, login->timeout);
    login->Hide();

    // Escape first takes back what was typed; the next one cancels the dialog.
    std::unique_ptr<NewPrjDialog, void (*)(NewPrjDialog*)> modify(ModifyProject(),
                                                                 [](NewPrjDialog* d) { d->Destroy(); });
    modify->Show();
    ASSERT_TRUE(TypeIntoRow(modify->grid, "Site Name", "Elsewhere"));
    PressKey(WXK_ESCAPE);
    auto* editor = dynamic_cast<wxTextCtrl*>(modify->grid->GetEditorControl());
    EXPECT_TRUE(WaitFor([&] { return !editor || editor->GetValue() == "Demo"; }));
    EXPECT_EQ(-1, modify->GetReturnCode());
    PressKey(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return modify->GetReturnCode() == 0; }));
    EXPECT_EQ("Demo", SiteName());
}

TEST_F(GridEntryTest, NumbersOutOfRangeAreRefusedNamingTheFieldAndKept)
{
    Camera cam;
    cam.name = "Gate";
    cam.port = 8600;
    cam.FPS = 10;
    cam.bitrate = 1024000;
    const wxString settings =
        "<INTEGRATORPLUGIN>\n<TITLE>Fake Integrator<\\TITLE>\n<PARAMETER>\n<NAME>Same plate timeout (s):<\\NAME>\n"
        "<TYPE>INT<\\TYPE>\n<DEFAULT>30<\\DEFAULT>\n<\\PARAMETER>\n<\\INTEGRATORPLUGIN>\n";
    struct Case {
        const char* what;
        std::function<wxDialog*()> open;
        const char* row;
        const char* typed;
        int button;
        const char* message;
        std::function<bool(wxDialog&)> unchanged;
    } cases[] = {
        {"camera streaming", [&] { return new CameraModDlg(parent, "Gate", wxDefaultPosition, wxSize(300, 400), cam); },
         "STREAMFPS", "1000", CameraModDlg::ID_UPDATE, "\"FPS\" must be between 1 and 60",
         [&](wxDialog&) { return cam.FPS == 10; }},
        {"integrator settings", [&] { return new ParametriScheda(parent, settings, wxDefaultPosition, wxSize(300, 400)); },
         "Same plate timeout (s):", "4294967297", ParametriScheda::ID_UPDATE,
         "\"Same plate timeout (s):\" must be between -2147483648 and 2147483647",
         [&](wxDialog& d) { return static_cast<ParametriScheda&>(d).text == settings; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<wxDialog, void (*)(wxDialog*)> dlg(c.open(), [](wxDialog* d) { d->Destroy(); });
        auto* grid = dynamic_cast<wxPropertyGrid*>(dlg->FindWindow("wxPropertyGrid"));
        ASSERT_NE(nullptr, grid);
        dlg->Show();
        ASSERT_TRUE(TypeIntoRow(grid, c.row, c.typed));
        prompts.Expect("message", c.message, "ok");
        ClickWithMouse(dlg->FindWindow(c.button));
        EXPECT_TRUE(WaitFor([&] { return prompts.Pending() == 0; }));
        EXPECT_TRUE(c.unchanged(*dlg));
        EXPECT_EQ(c.typed, grid->GetPropertyValueAsString(c.row)) << "the input stays for the user to mend";
    }
}
