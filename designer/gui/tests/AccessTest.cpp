// The designer's login and access lock on a real main window: the start-up login with the
// runtime handled after it, Login Parameters, Block Window and the access-lock timer.
#include <sys/stat.h>

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "AccessCommands.h"
#include "DesignerShell.h"
#include "FrameFixture.h"
#include "GestioneAccesso.h"
#include "PasswordVerifier.h"
#include "SystemctlStandIn.h"
#include "UserInput.h"
#include "wxAdministrator.h"

namespace {

// Taken from a build macro, so the tests follow whatever default password the build sets.
const char* const kPassword = DORV_DEFAULT_ACCESS_PASSWORD;
const char* const kNotFound = "Administrator not found or access not sufficient to perform the operation";
const char* const kCloseQuestion = "Administrator not found, close the application?";

// Types each (user, password) into the login and confirms, until the dialog would end.
std::function<int(wxDialog&)> Attempts(std::vector<std::pair<std::string, std::string>> tries)
{
    // The list is captured by value because the script runs this only when the dialog is shown,
    // long after Attempts has returned.
    return [tries](wxDialog& d) {
        auto& login = dynamic_cast<wxAdministrator&>(d);
        // Confirm gives a negative value while the login stays open and the end code once it would
        // close. With "Admin" then "admin", the first try gives -1 and the second the code that is
        // returned; later tries are not made.
        int code = -1;
        for (const auto& t : tries) {
            login.userField->SetValue(wxString::FromUTF8(t.first.c_str()));
            login.passwordField->SetValue(wxString::FromUTF8(t.second.c_str()));
            code = login.Confirm();
            if (code >= 0) break;
        }
        return code;
    };
}

}  // namespace

class AccessTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // A failed assertion or a skip in the base SetUp returns only from that function, so it
        // has to be checked here before going on.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(stand.Ready());
        shell.runtime.systemctl = stand.path;
        shell.runtime.systemdFolder = stand.Folder();
        // Makes the shell act as with root rights, whoever runs the tests; one test turns it off.
        shell.runtime.administrator = true;
        // Program names of this run only: nothing else on the machine is ended.
        const std::string tag = "-" + std::to_string(getpid());
        shell.runtime.runtimeProgram += tag;
        shell.runtime.watchdogProgram += tag;
        shell.runtime.wizardProgram += tag;
    }
    // Modes 0 and 1 show the login at start; with mode 2 the tests reach the window without one.
    // The frame gets only the addresses of the shell and the clock, so the fixture must keep both
    // alive as long as the frame.
    MyFrame* MakeWithShell(int mode)
    {
        MyFrameServices s;
        s.hooks = &shell;
        s.clock = &clock;
        // Records the end of the process instead of ending it, which would take the test run with
        // it.
        s.endProcess = [this] { ended = true; };
        frame = new MyFrame(mode, s);
        return frame;
    }
    // Ends the capture as well, so each call needs its own CaptureStdout before it.
    std::string Printed() { return testing::internal::GetCapturedStdout(); }

    SystemctlStandIn stand;
    DesignerShell shell;
};

TEST_F(AccessTest, TheStartUpLoginComparesTheNameExactlyThenTheRuntimeIsHandled)
{
    stand.State("stopped");
    // "Admin" differs only in case and must fail, which uses up the one "not found" message below;
    // "admin" then passes.
    prompts.Expect("modal", wxAdministrator::kTitle, "", Attempts({{"Admin", kPassword}, {"admin", kPassword}}));
    prompts.Expect("message", kNotFound, "ok");
    // Started before the frame is made, since the lines about the service are printed during its
    // construction.
    testing::internal::CaptureStdout();
    MakeWithShell(0);
    const std::string out = Printed();
    EXPECT_EQ(0, frame->loginRefused);
    EXPECT_TRUE(frame->runtimeServiceFound);
    EXPECT_NE(std::string::npos, out.find("Trovato il servizio dorvane-runtime.service\nService not running.\n")) << out;

    // The service was found though stopped: the close offers its restart.
    prompts.Expect("message", "Exit?", "yes");
    prompts.Expect("message", "Restart Dorvane-Runtime service?", "yes");
    testing::internal::CaptureStdout();
    CloseBox();
    const std::string closing = Printed();
    EXPECT_TRUE(ended);
    EXPECT_NE(std::string::npos, closing.find("Service started.\n")) << closing;
    // The restart has to be printed before the window's destruction.
    EXPECT_LT(closing.find("Service started."), closing.find("Destroy"));
}

TEST_F(AccessTest, WithoutTheServiceNoRestartIsOffered)
{
    stand.State("missing");
    testing::internal::CaptureStdout();
    MakeWithShell(2);
    const std::string out = Printed();
    EXPECT_FALSE(frame->runtimeServiceFound);
    EXPECT_NE(std::string::npos, out.find("il servizio dorvane-runtime.service non esiste\n")) << out;
    // The search is case-sensitive: "servizio" and "dorvane-runtime.service" do not match, only
    // the capitalised status lines would.
    EXPECT_EQ(std::string::npos, out.find("Service")) << out;
    // Only the exit question is scripted; an offer to restart would find no answer waiting.
    prompts.Expect("message", "Exit?", "yes");
    CloseBox();
    EXPECT_TRUE(ended);
}

// A designer without root rights cannot stop the running service: it counts as missing, so
// it is not asked to stop and no restart is offered at Exit.
TEST_F(AccessTest, WithoutRootRightsTheServiceIsLeftAloneAndNoRestartIsOffered)
{
    stand.State("running");
    shell.runtime.administrator = false;
    testing::internal::CaptureStdout();
    MakeWithShell(2);
    const std::string out = Printed();
    EXPECT_FALSE(frame->runtimeServiceFound);
    EXPECT_NE(std::string::npos,
              out.find("The service dorvane-runtime.service cannot be stopped or started without root rights"))
        << out;
    EXPECT_EQ(std::string::npos, stand.Calls().find("stop")) << stand.Calls();
    prompts.Expect("message", "Exit?", "yes");
    CloseBox();
    EXPECT_TRUE(ended);
    // Searching for "start" rules out "restart" too.
    EXPECT_EQ(std::string::npos, stand.Calls().find("start")) << stand.Calls();
}

TEST_F(AccessTest, FromTheFourthFailureEachFailureAsksToClose)
{
    stand.State("running");
    const std::pair<std::string, std::string> wrong{"admin", "wrong"};
    // Five wrong tries: the first three bring one message each, the fourth adds the close
    // question, answered no, so the login stays open, and the fifth asks again and is answered
    // yes, which refuses the login.
    prompts.Expect("modal", wxAdministrator::kTitle, "", Attempts({wrong, wrong, wrong, wrong, wrong}));
    for (int i = 0; i < 3; ++i) prompts.Expect("message", kNotFound, "ok");
    prompts.Expect("message", kNotFound, "ok");
    prompts.Expect("message", kCloseQuestion, "no");
    prompts.Expect("message", kNotFound, "ok");
    prompts.Expect("message", kCloseQuestion, "yes");
    MakeWithShell(1);
    EXPECT_EQ(1, frame->loginRefused);
    // An empty call list shows that the login is decided before any systemctl command is run.
    EXPECT_EQ("", stand.Calls()) << "a refused login leaves the runtime's service alone";
}

TEST_F(AccessTest, EmptyFieldsAndCancelAnsweredNoKeepTheLoginOpen)
{
    stand.State("missing");
    // The handler runs while the frame is being made, so the three messages queued after it are
    // used up by its calls: the first Confirm, the second Confirm and Cancel, in this order.
    prompts.Expect("modal", wxAdministrator::kTitle, "", [](wxDialog& d) {
        auto& login = dynamic_cast<wxAdministrator&>(d);
        EXPECT_EQ(wxSize(250, 120), login.GetClientSize());
        EXPECT_TRUE(login.passwordField->HasFlag(wxTE_PASSWORD));
        // Both fields are empty here, but only the user name is asked for: it is checked first.
        EXPECT_EQ(-1, login.Confirm());
        login.userField->SetValue("admin");
        EXPECT_EQ(-1, login.Confirm());
        EXPECT_EQ(-1, login.Cancel());
        EXPECT_EQ(0, login.failures) << "neither an empty field nor Cancel counts as a failure";
        login.passwordField->SetValue(kPassword);
        // The user name typed before Cancel is still in its field, so the password alone completes
        // the login.
        return login.Confirm();
    });
    prompts.Expect("message", "Insert user name", "ok");
    prompts.Expect("message", "Insert user password", "ok");
    prompts.Expect("message", "The application will be closed, continue?", "no");
    MakeWithShell(0);
    EXPECT_EQ(0, frame->loginRefused);
}

// Opens the dialog three times: to change everything but the password, to have bad values refused
// before good ones are accepted, and to cancel. The project carries the state from one opening to
// the next, so the blocks depend on their order.
TEST_F(AccessTest, LoginParametersChangeTheLoginAndTheLock)
{
    stand.State("missing");
    MakeWithShell(2);
    // The project keeps a verifier, not the password itself; an unchanged string means an
    // unchanged password.
    const wxString verifier = TheProject.accessPassword;
    wxMenuBar* bar = frame->GetMenuBar();
    EXPECT_TRUE(bar->IsEnabled(ID_MENU_BLOCK_WINDOW));

    // Lock off, another user, the password field left empty.
    prompts.Expect("modal", GestioneAccesso::kTitle, "", [](wxDialog& d) {
        auto& dlg = dynamic_cast<GestioneAccesso&>(d);
        EXPECT_EQ("admin", dlg.grid->GetPropertyValueAsString("Username"));
        EXPECT_EQ("", dlg.grid->GetPropertyValueAsString("Password"));
        EXPECT_EQ(1, dlg.grid->GetPropertyValueAsInt("Lane Access Mode"));
        EXPECT_EQ(1, dlg.grid->GetPropertyValueAsInt("Timeout"));
        dlg.grid->SetPropertyValue("Username", "boss");
        dlg.grid->SetPropertyValue("Lane Access Mode", 0);
        dlg.grid->SetPropertyValue("Timeout", 3);
        return dlg.Button(GestioneAccesso::ID_CONFIRM);
    });
    Menu(ID_MENU_LOGIN_PARAMETERS);
    EXPECT_EQ("boss", TheProject.accessUser);
    EXPECT_EQ(verifier, TheProject.accessPassword) << "an empty password field keeps the password";
    EXPECT_EQ(0, TheProject.accessLock);
    EXPECT_EQ(3, TheProject.accessTimeout);
    struct stat st;
    ASSERT_EQ(0, stat(start.file("apar.dat").c_str(), &st));
    // The mask drops the file-type bits of st_mode; 0600 leaves reading and writing to the owner
    // alone.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_FALSE(bar->IsEnabled(ID_MENU_BLOCK_WINDOW));
    // The lock off: neither Block Window nor the timer asks anything.
    Menu(ID_MENU_BLOCK_WINDOW);
    // 3,000,000,000 ms are about 833 hours, far past the timeout of 3, so only the switched-off
    // lock can keep the timer quiet.
    RunAccessTimer(*frame, TickCount() + 3000000000u);
    EXPECT_EQ(0, frame->loginRefused);

    // An empty user is refused (nobody could log in again); then a new password, lock on.
    prompts.Expect("modal", GestioneAccesso::kTitle, "", [](wxDialog& d) {
        auto& dlg = dynamic_cast<GestioneAccesso&>(d);
        EXPECT_EQ(0, dlg.grid->GetPropertyValueAsInt("Lane Access Mode"));
        dlg.grid->SetPropertyValue("Username", "");
        // Button returns -1 when the dialog stays open, so the same handler can correct the value
        // and confirm again.
        EXPECT_EQ(-1, dlg.Button(GestioneAccesso::ID_CONFIRM));
        dlg.grid->SetPropertyValue("Username", "boss");
        dlg.grid->SetPropertyValue("Timeout", -2);
        EXPECT_EQ(-1, dlg.Button(GestioneAccesso::ID_CONFIRM));
        dlg.grid->SetPropertyValue("Timeout", 0);
        dlg.grid->SetPropertyValue("Password", "n3w-pw");
        dlg.grid->SetPropertyValue("Lane Access Mode", 1);
        return dlg.Button(GestioneAccesso::ID_CONFIRM);
    });
    prompts.Expect("message", "Insert user name", "ok");
    prompts.Expect("message", "The timeout cannot be negative", "ok");
    Menu(ID_MENU_LOGIN_PARAMETERS);
    EXPECT_TRUE(bar->IsEnabled(ID_MENU_BLOCK_WINDOW));
    EXPECT_TRUE(TheProject.CheckAccess("boss", "n3w-pw"));

    // Cancel changes nothing; what was saved comes back at the next start.
    prompts.Expect("modal", GestioneAccesso::kTitle, "", [](wxDialog& d) {
        auto& dlg = dynamic_cast<GestioneAccesso&>(d);
        dlg.grid->SetPropertyValue("Username", "other");
        return dlg.Button(GestioneAccesso::ID_CANCEL);
    });
    Menu(ID_MENU_LOGIN_PARAMETERS);
    EXPECT_EQ("boss", TheProject.accessUser);
    // Wipes the values in memory first; otherwise the checks below would pass even if nothing had
    // been read from the file.
    TheProject.SetDefaultAccess();
    EXPECT_EQ(1, TheProject.LoadAccessParameters());
    EXPECT_EQ("boss", TheProject.accessUser);
    EXPECT_EQ(1, TheProject.accessLock);
    // The last accepted timeout; the refused -2 never reached the file.
    EXPECT_EQ(0, TheProject.accessTimeout);
    EXPECT_TRUE(TheProject.CheckAccess("boss", "n3w-pw"));
}

TEST_F(AccessTest, BlockWindowPassedGoesOnRefusedClosesAskingNothing)
{
    stand.State("missing");
    MakeWithShell(2);
    {
        wxMutexLocker l(TheProject.activityMutex);
        TheProject.lastActivityTick = 0;
    }
    prompts.Expect("modal", wxAdministrator::kTitle, "", Attempts({{"admin", kPassword}}));
    Menu(ID_MENU_BLOCK_WINDOW);
    EXPECT_EQ(0, frame->loginRefused);
    EXPECT_FALSE(ended);
    // A passed login must leave the timer running, or the lock would not ask again.
    EXPECT_TRUE(frame->accessTimer->IsRunning());

    // "0" ends the login with code 0, a refusal; a passed login ends with 1.
    prompts.Expect("modal", wxAdministrator::kTitle, "0");
    Menu(ID_MENU_BLOCK_WINDOW);
    EXPECT_EQ(1, frame->loginRefused);
    EXPECT_TRUE(ended) << "the window closed";
    EXPECT_FALSE(FileExists(start.file("layout.ini"))) << "a refused login saves nothing";
}

TEST_F(AccessTest, TheTimerAsksOnceTheTimeOutHasPassed)
{
    stand.State("missing");
    MakeWithShell(2);
    // Sets the last activity under its mutex, so that the ticks passed to RunAccessTimer give an
    // exact elapsed time.
    auto stamp = [](std::uint32_t t) {
        wxMutexLocker l(TheProject.activityMutex);
        TheProject.lastActivityTick = t;
    };
    TheProject.accessLock = 1;
    TheProject.accessTimeout = 0;
    stamp(5000);
    RunAccessTimer(*frame, 5000);   // nothing done, but no time passed either
    prompts.Expect("modal", wxAdministrator::kTitle, "", [this](wxDialog& d) {
        // Checked from inside the login, the only moment at which the stopped timer can be seen.
        EXPECT_FALSE(frame->accessTimer->IsRunning()) << "stopped while the login is shown";
        return Attempts({{"admin", kPassword}})(d);
    });
    // One millisecond has passed, which is more than a timeout of 0 hours; at 5000 the elapsed
    // time was 0 and nothing was asked.
    RunAccessTimer(*frame, 5001);
    EXPECT_TRUE(frame->accessTimer->IsRunning());
    // The timer comes back with its one-minute interval.
    EXPECT_EQ(60000, frame->accessTimer->GetInterval());
    {
        wxMutexLocker l(TheProject.activityMutex);
        EXPECT_NE(5000u, TheProject.lastActivityTick) << "the login stamps the activity";
    }

    TheProject.accessTimeout = 1;
    stamp(0);
    // Exactly one hour, 3,600,000 ms, is not yet past the timeout, so nothing is scripted for this
    // call; one millisecond more asks.
    RunAccessTimer(*frame, 3600000);
    prompts.Expect("modal", wxAdministrator::kTitle, "0");
    RunAccessTimer(*frame, 3600001);
    EXPECT_EQ(1, frame->loginRefused);
    EXPECT_TRUE(ended);
}

// The login as a person fills it: a click in each field, the keys typed, Return.
TEST_F(AccessTest, TheLoginIsFilledByClickingEachFieldAndConfirmedWithReturn)
{
    using namespace user_input;
    MakeWithShell(2);
    // Made directly, not through the scripted prompts, so that real mouse and key events reach it;
    // the expected user and verifier must then be set by hand.
    wxAdministrator login(frame);
    login.expectedUser = "admin";
    login.expectedVerifier = MakePasswordVerifier(kPassword);
    bool typed = false;
    // ShowModal blocks, so the input is queued beforehand and runs inside the dialog's event loop.
    // The captured references stay valid because ShowModal returns before these locals go.
    wxTheApp->CallAfter([&] {
        // The password first: where the typing lands follows the clicks, not the order of the fields.
        ClickWithMouse(login.passwordField);
        wxUIActionSimulator().Text(kPassword);
        ClickWithMouse(login.userField);
        wxUIActionSimulator().Text("admin");
        // Simulated keys arrive through the event queue, so the fields are polled; Return sent too
        // early could confirm half-typed text.
        typed = WaitFor([&] {
            return login.userField->GetValue() == "admin" && login.passwordField->GetValue() == kPassword;
        });
        PressKey(WXK_RETURN);
        // Still open when Return did nothing: ended here, so that the check below fails.
        if (!WaitFor([&] { return !login.IsModal(); })) login.EndModal(7);
    });
    EXPECT_EQ(1, login.ShowModal());
    EXPECT_TRUE(typed) << "user '" << login.userField->GetValue() << "'";
}

TEST_F(AccessTest, AnOpenDialogHoldsTheLoginBackAndKeysTypedInItAreActivity)
{
    using namespace user_input;
    stand.State("missing");
    MakeWithShell(2);
    TheProject.accessLock = 1;
    TheProject.accessTimeout = 0;
    auto last = [] {
        wxMutexLocker l(TheProject.activityMutex);
        return TheProject.lastActivityTick;
    };
    // A plug-in's own settings dialog, shown modally: typing in it is activity, and the
    // timer's tick while it is open asks nothing (no question is expected here).
    wxDialog dialog(frame, wxID_ANY, "Plug-in Settings", wxDefaultPosition, wxSize(300, 200));
    auto* field = new wxTextCtrl(&dialog, wxID_ANY);
    bool typed = false;
    wxTheApp->CallAfter([&] {
        {
            wxMutexLocker l(TheProject.activityMutex);
            // A marker value: any other tick read later shows that the key press was stamped.
            TheProject.lastActivityTick = 5;
        }
        // The key goes to whatever has the focus, so the test waits until the field has it.
        FocusWindowOf(field);
        field->SetFocus();
        WaitFor([&] { return wxWindow::FindFocus() == field; });
        PressKey('k');
        typed = WaitFor([&] { return last() != 5; });
        // By elapsed time the lock is long overdue here; only the open dialog holds the login
        // back.
        RunAccessTimer(*frame, TickCount() + 3000000000u);
        // Without this ShowModal would not return.
        dialog.EndModal(0);
    });
    dialog.ShowModal();
    EXPECT_TRUE(typed) << "a key in the dialog stamps the activity";
    EXPECT_EQ(0, frame->loginRefused);
    // Closed: the next tick asks.
    prompts.Expect("modal", wxAdministrator::kTitle, "", Attempts({{"admin", kPassword}}));
    RunAccessTimer(*frame, TickCount() + 3000000000u);
    // Nothing pending means that the login was really asked for after the dialog closed.
    EXPECT_EQ(0u, prompts.Pending());
}

TEST(AccessLock, DueAfterTheTimeOutInSixtyFourBits)
{
    // Due means that more than hours * 3,600,000 ms have passed since last, with the difference
    // taken modulo 2^32. From 4294967000 to 100 that is 296 + 100 = 396 ms: past 0 hours, not past
    // 1. 2000 hours are 7,200,000,000 ms, more than the counter can span, so they never come due.
    // A negative timeout is due at once.
    struct Case {
        std::uint32_t last, now;
        std::int32_t hours;
        bool due;
    } cases[] = {
        {0, 3600000, 1, false},
        {0, 3600001, 1, true},
        {100, 100, 0, false},
        {100, 101, 0, true},
        // 600 hours do not fit 32 signed bits in milliseconds: 555 hours are not yet 600.
        {0, 2000000000u, 600, false},
        {0, 2160000001u, 600, true},
        // Across the wrap of the tick counter.
        {4294967000u, 100, 0, true},
        {4294967000u, 100, 1, false},
        {0, 4294967295u, 2000, false},
        {0, 10, -5, true},
    };
    for (const Case& c : cases) {
        // Names the failing row, since all rows share one check.
        SCOPED_TRACE(std::to_string(c.last) + " " + std::to_string(c.now) + " " + std::to_string(c.hours));
        EXPECT_EQ(c.due, AccessLockDue(c.last, c.now, c.hours));
    }
}
