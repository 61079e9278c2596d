// What a user types into a dialog's grid, through the X server: the value still in a row's
// editor counts when the confirm button is clicked, Return on the last row confirms, and
// Escape while a value is typed restores the row instead of closing the dialog.
#include <functional>
#include <memory>

#include <wx/button.h>
#include <wx/propgrid/propgrid.h>

#include "AddLaneDlg.h"
#include "CameraModDlg.h"
#include "DialogFixture.h"
#include "GestioneAccesso.h"
#include "NewPrjDialog.h"
#include "ParametriScheda.h"
#include "UserInput.h"

using namespace user_input;

namespace {

// Dialogs are shown without a modal loop and driven by real key presses and mouse clicks, so a
// typed value takes the user's path from the row's editor into the property and on to the handler.
// The X server delivers input later, so results are awaited with WaitFor instead of being read at
// once. The helpers preset the return code to -1, and a change to 1 or 0 then tells a confirmed
// dialog from a cancelled one. The site name in TheProject is the stored result of one of the
// dialogs and is read under its mutex.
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
        // The returned copy is made before the lock is released, so the caller never reads the
        // shared string.
        wxMutexLocker l(TheProject.siteSettingsMutex);
        return TheProject.siteSettings.placeName;
    }
    NewPrjDialog* ModifyProject()
    {
        // The last argument picks the mode: 1 modifies the open project, while 0, used in the
        // label test, creates one.
        auto* dlg = new NewPrjDialog(parent, wxDefaultPosition, wxSize(250, 400), 1);
        dlg->FillFromProject();
        // Neither button sets -1, so this value means that the dialog has not been ended.
        dlg->SetReturnCode(-1);
        return dlg;
    }
    GestioneAccesso* LoginParameters()
    {
        auto* dlg = new GestioneAccesso(parent);
        dlg->user = "admin";
        dlg->timeout = 1;
        // The rows are filled after the fields are set, so that the grid shows these values.
        dlg->FillGrid();
        dlg->SetReturnCode(-1);
        return dlg;
    }
};

}  // namespace

TEST_F(GridEntryTest, TheConfirmButtonTakesWhatIsStillInTheEditorOrRefusesItNamingTheRow)
{
    // The streaming dialog writes its answer into this record, so the record is declared first and
    // outlives each dialog.
    Camera cam;
    cam.name = "Gate";
    cam.port = 8600;
    cam.FPS = 10;
    cam.bitrate = 1024000;
    // One INT setting with the default 30. A refused answer must leave this text exactly as it is.
    const wxString settings =
        "<INTEGRATORPLUGIN>\n<TITLE>Fake Integrator<\\TITLE>\n<PARAMETER>\n<NAME>Same plate timeout (s):<\\NAME>\n"
        "<TYPE>INT<\\TYPE>\n<DEFAULT>30<\\DEFAULT>\n<\\PARAMETER>\n<\\INTEGRATORPLUGIN>\n";
    auto streaming = [&] { return new CameraModDlg(parent, "Gate", wxDefaultPosition, wxSize(300, 400), cam); };
    auto integrator = [&] { return new ParametriScheda(parent, settings, wxDefaultPosition, wxSize(300, 400)); };
    struct Case {
        const char* what;
        // Dialogs are made inside the loop, one per case, so no case meets the state or focus of
        // another.
        std::function<wxDialog*()> open;
        const char* row;
        const char* typed;
        int button;
        // The integrator case types 4294967297, which is 2^32 + 1. Cut to 32 bits it would become
        // 1 and look valid, so the range must be checked on the full number.
        const char* refusal;   // none: the typed value is stored
        std::function<bool(wxDialog&)> after;
    } cases[] = {
        {"Modify Project", [this] { return ModifyProject(); }, "Site Name", "Demo2", NewPrjDialog::ID_CREATE, nullptr,
         [](wxDialog& d) { return d.GetReturnCode() == 1 && SiteName() == "Demo2"; }},
        {"Login Parameters", [this] { return LoginParameters(); }, "Timeout", "7", GestioneAccesso::ID_CONFIRM, nullptr,
         [](wxDialog& d) { return d.GetReturnCode() == 1 && static_cast<GestioneAccesso&>(d).timeout == 7; }},
        {"camera streaming", streaming, "Port", "9000", CameraModDlg::ID_UPDATE, nullptr,
         [&](wxDialog&) { return cam.port == 9000; }},
        // Typed and confirmed at once, a value meets its check.
        {"negative time-out", [this] { return LoginParameters(); }, "Timeout", "-2", GestioneAccesso::ID_CONFIRM,
         "The timeout cannot be negative", [](wxDialog& d) { return d.GetReturnCode() == -1; }},
        {"frame rate", streaming, "STREAMFPS", "1000", CameraModDlg::ID_UPDATE, "\"FPS\" must be between 1 and 60",
         [&](wxDialog&) { return cam.FPS == 10; }},
        {"integrator settings", integrator, "Same plate timeout (s):", "4294967297", ParametriScheda::ID_UPDATE,
         "\"Same plate timeout (s):\" must be between -2147483648 and 2147483647",
         [&](wxDialog& d) { return static_cast<ParametriScheda&>(d).text == settings; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A wx dialog is ended with Destroy, which deletes a top-level window only once its events
        // are done. The deleter also runs when an assertion leaves the test early.
        std::unique_ptr<wxDialog, void (*)(wxDialog*)> dlg(c.open(), [](wxDialog* d) { d->Destroy(); });
        // The dialogs have different classes, so the grid is found by the default window name that
        // wx gives it.
        auto* grid = dynamic_cast<wxPropertyGrid*>(dlg->FindWindow("wxPropertyGrid"));
        ASSERT_NE(nullptr, grid);
        // Keys and mouse clicks reach only a window that is on the screen.
        dlg->Show();
        ASSERT_TRUE(TypeIntoRow(grid, c.row, c.typed));
        if (c.refusal) prompts.Expect("message", c.refusal, "ok");
        ClickWithMouse(dlg->FindWindow(c.button));
        // For a refusal the second condition already holds before the click, as nothing was
        // stored. The prompt count makes the wait last until the message has really appeared.
        EXPECT_TRUE(WaitFor([&] { return prompts.Pending() == 0 && c.after(*dlg); }));
        // Stored, or kept for the user to mend.
        EXPECT_EQ(c.typed, grid->GetPropertyValueAsString(c.row));
    }
}

TEST_F(GridEntryTest, ReturnOnTheLastRowConfirmsEscapeRestoresATypedRow)
{
    std::unique_ptr<GestioneAccesso, void (*)(GestioneAccesso*)> login(LoginParameters(),
                                                                     [](GestioneAccesso* d) { d->Destroy(); });
    login->Show();
    ASSERT_TRUE(TypeIntoRow(login->grid, "Timeout", "7"));
    // A single Return has to take the value out of the editor and confirm as well.
    PressKey(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return login->GetReturnCode() == 1; }));
    EXPECT_EQ(7, login->timeout);
    // Hidden so that the next key presses go to the second dialog.
    login->Hide();

    // Escape first takes back what was typed; the next one cancels the dialog.
    std::unique_ptr<NewPrjDialog, void (*)(NewPrjDialog*)> modify(ModifyProject(),
                                                                 [](NewPrjDialog* d) { d->Destroy(); });
    modify->Show();
    ASSERT_TRUE(TypeIntoRow(modify->grid, "Site Name", "Elsewhere"));
    PressKey(WXK_ESCAPE);
    auto* editor = dynamic_cast<wxTextCtrl*>(modify->grid->GetEditorControl());
    // A closed editor counts as restored too, hence the null test.
    EXPECT_TRUE(WaitFor([&] { return !editor || editor->GetValue() == "Demo"; }));
    // The first Escape was used up by the row, so the dialog is still open.
    EXPECT_EQ(-1, modify->GetReturnCode());
    PressKey(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return modify->GetReturnCode() == 0; }));
    EXPECT_EQ("Demo", SiteName());
}

TEST_F(GridEntryTest, GridDialogsShowEveryLabelAndButtonWhole)
{
    auto create = [this] { return new NewPrjDialog(parent, wxDefaultPosition, wxSize(250, 400), 0); };
    const std::function<wxDialog*()> dialogs[] = {create, [this] { return ModifyProject(); },
                                                  [this] { return LoginParameters(); },
                                                  [this] { return new AddLaneDlg(parent); }};
    for (const auto& open : dialogs) {
        std::unique_ptr<wxDialog, void (*)(wxDialog*)> dlg(open(), [](wxDialog* d) { d->Destroy(); });
        SCOPED_TRACE(dlg->GetTitle().ToStdString());
        auto* grid = dynamic_cast<wxPropertyGrid*>(dlg->FindWindow("wxPropertyGrid"));
        ASSERT_NE(nullptr, grid);
        dlg->Show();
        RunPending();
        EXPECT_GE(dlg->GetSize().x, 250);
        // The grid's own measure of its longest label, against where its centred splitter stands.
        const int shown = grid->GetSplitterPosition();
        // This moves the splitter to where the longest label just fits, so the position on show
        // had to be read before.
        grid->SetSplitterLeft(true);
        EXPECT_GE(shown, grid->GetSplitterPosition());
        for (wxWindow* child : dlg->GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child)) {
                // The best height is what the label needs in the current font; a lower button
                // would cut the text.
                EXPECT_GE(button->GetSize().y, button->GetBestSize().y) << button->GetLabel();
                EXPECT_FALSE(button->GetRect().Intersects(grid->GetRect())) << button->GetLabel();
            }
        dlg->Hide();
    }
}
