// The program in a real process under X: the test build (same application and main window,
// questions from a script file, printing shell hooks, fake plug-ins) through start-up and
// the close sequence to its exit status and printed order; the product program starts with
// its own plug-ins loaded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include "DesignerProcess.h"
#include "PeerProcess.h"
#include "DorvTestPaths.h"

using namespace designer_process;

namespace {

// Every shared object in <folder>/plugin/<kind>/.
std::vector<std::string> PluginsIn(const std::string& root)
{
    std::vector<std::string> out;
    for (const char* kind : {"camera", "integrator", "postprocessor", "board", "trigger", "lpr"}) {
        const std::string folder = root + "/plugin/" + kind;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) out.push_back(folder + "/" + n);
            }
            closedir(d);
        }
    }
    return out;
}

const char* const kTitle = "Dorvanta - Dorvane Designer 1.17.2";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) out.push_back(line);
    return out;
}

// The lines that start with one of the prefixes, in order.
std::vector<std::string> Picked(const std::string& text, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> out;
    for (const std::string& line : Lines(text))
        for (const std::string& p : prefixes)
            if (line.compare(0, p.size(), p) == 0) {
                out.push_back(line);
                break;
            }
    return out;
}

class DesignerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (display.name().empty()) GTEST_SKIP() << "no X display and no Xvfb to start one";
        char tmpl[] = "/tmp/dorv-designer-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(0, symlink((DORV_TEST_BIN_DIR + "/fakes/plugin").c_str(), (dir + "/plugin").c_str()));
    }
    void TearDown() override
    {
        EXPECT_EQ("", ToolkitComplaints(dir + "/stderr"));
        for (const char* f : {"plugin", "layout.ini", "stdout", "stderr", "script", "apar.dat"}) unlink((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& shell,
                const std::string& script)
    {
        std::ofstream(dir + "/script") << script;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
        env.push_back("DISPLAY=" + (startDisplay.empty() ? display.name() : startDisplay));
        env.push_back("DORV_TEST_PROMPTS=" + dir + "/script");
        env.push_back("DORV_TEST_SHELL=" + shell);
        env.push_back("DORV_TEST_START_FOLDER=" + dir);
        // The RTSP server listens where the test says, never on the real 8554.
        rtspPort = camtest::FreePort();
        env.push_back("DORV_RTSP_PORT=" + std::to_string(rtspPort));
        env.push_back("DORV_RTSP_ADDRESS=127.0.0.1");
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        return Spawn(argv, env, dir + "/stdout", dir + "/stderr");
    }
    // The process's main window, or None when it ended or showed none within a minute.
    Window WaitWindow(::Display* dpy, pid_t pid) { return WaitForWindow(dpy, pid, kTitle); }
    // The process's main window on that display, which is left open in `dpy`; None when it showed
    // none (the display closed then, the process ended and reaped).
    Window MainWindowOf(pid_t pid, const std::string& displayName, ::Display*& dpy)
    {
        dpy = XOpenDisplay(displayName.c_str());
        if (!dpy) return None;
        const Window w = WaitWindow(dpy, pid);
        if (w == None) {
            XCloseDisplay(dpy);
            dpy = nullptr;
            int status = 0;
            WaitExit(pid, 0, status);
        }
        return w;
    }
    // The process's login window, or None when it ended or showed none within a minute.
    Window WaitLogin(::Display* dpy, pid_t pid)
    {
        return WaitForWindow(dpy, pid, "Please insert administrator access information");
    }
    bool Exists(const std::string& name)
    {
        struct stat st;
        return stat((dir + "/" + name).c_str(), &st) == 0;
    }

    TestDisplay display;
    std::string startDisplay;  // another display than the test's, when set
    std::string dir;
    int rtspPort = -1;
};

const std::string kTestProgram = std::string(DORV_TEST_BIN_DIR) + "/fakes/Dorvane-Designer-Test";
const std::vector<std::string> kOrderLines = {"HOOK", "ASK", "UNEXPECTED", "Close cameras", "VB Cleanup", "Destroy"};
}

TEST_F(DesignerProcess, ClosedByTheWindowManagerItAsksStopsSavesTheLayoutAndEnds)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string shell, script;
        std::vector<std::string> order;
    } cases[] = {
        {"passed login",
         {},
         "",
         "message|Exit?|yes\n",
         {"HOOK StartupLogin", "HOOK EndRuntimeProcesses", "HOOK EndWizardProcess", "HOOK FindRuntimeService",
          "ASK message Exit?", "Close cameras", "VB Cleanup", "Destroy"}},
        {"debug console, service found, restart declined",
         {"-dbg"},
         "service-found",
         "message|Exit?|yes\nmessage|Restart Dorvane-Runtime service?|no\n",
         {"HOOK StartupLogin", "HOOK EndRuntimeProcesses", "HOOK EndWizardProcess", "HOOK FindRuntimeService", "HOOK StopRuntimeService",
          "ASK message Exit?", "Close cameras", "VB Cleanup", "ASK message Restart Dorvane-Runtime service?",
          "Destroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink((dir + "/layout.ini").c_str());
        const pid_t pid = Start(kTestProgram, c.args, c.shell, c.script);
        ASSERT_GT(pid, 0);
        ::Display* dpy = nullptr;
        const Window w = MainWindowOf(pid, display.name(), dpy);
        if (w == None) FAIL() << "the designer showed no window:\n" << ReadFile(dir + "/stdout");
        int status = 0;
        // The scans ran before the window was shown: every fake plug-in is mapped.
        const std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
        for (const std::string& plugin : PluginsIn(DORV_TEST_BIN_DIR + "/fakes"))
            EXPECT_NE(maps.find(plugin.substr(plugin.rfind('/'))), std::string::npos) << plugin;

        // The RTSP server was started with the window.
        EXPECT_TRUE(camtest::WaitFor([&] { return camtest::Listening(rtspPort); }, std::chrono::seconds(30)));

        SendClose(dpy, w);
        XCloseDisplay(dpy);
        ASSERT_TRUE(WaitExit(pid, 60, status)) << "the designer did not end after its window was closed";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string printed = ReadFile(dir + "/stdout");
        EXPECT_EQ(c.order, Picked(printed, kOrderLines)) << printed;
        EXPECT_TRUE(Exists("layout.ini"));
        // The close ended the RTSP server's loop and waited for its thread before the cleanup.
        const size_t serverEnd = printed.find("L555 LOOP END\nL555 END\n");
        EXPECT_NE(std::string::npos, serverEnd) << printed;
        EXPECT_LT(serverEnd, printed.find("VB Cleanup"));
        EXPECT_FALSE(camtest::Listening(rtspPort));
        // Toolkit assertions (a clean-up run twice, a widget used after its end) show here.
        const std::string errors = ReadFile(dir + "/stderr");
        EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
    }
}

TEST_F(DesignerProcess, RefusedLoginEndsBySelfWithoutQuestionsOrLayout)
{
    const pid_t pid = Start(kTestProgram, {}, "refuse-login service-found", "");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_TRUE(WaitExit(pid, 60, status)) << "the window did not close by itself";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    const std::string printed = ReadFile(dir + "/stdout");
    EXPECT_EQ((std::vector<std::string>{"HOOK StartupLogin", "Close cameras", "VB Cleanup", "Destroy"}),
              Picked(printed, kOrderLines))
        << printed;
    EXPECT_FALSE(Exists("layout.ini"));
}

TEST_F(DesignerProcess, TheProductProgramShowsItsWindowWithItsPluginsLoaded)
{
    const std::vector<std::string> plugins = PluginsIn(DORV_BIN_DIR);
    ASSERT_FALSE(plugins.empty()) << "no plug-in in " << DORV_BIN_DIR << "/plugin";
    const pid_t pid = Start(std::string(DORV_BIN_DIR) + "/Dorvane-Designer", {"-dbg"}, "", "");
    ASSERT_GT(pid, 0);
    ::Display* dpy = XOpenDisplay(display.name().c_str());
    ASSERT_NE(dpy, nullptr);
    // The login comes first: typed as a user would, with the delivered user and password.
    const Window login = WaitLogin(dpy, pid);
    ASSERT_NE(None, login) << "no login was asked";
    LogIn(dpy, login, "admin", "tervakol");
    const Window w = WaitWindow(dpy, pid);
    XCloseDisplay(dpy);
    int status = 0;
    ASSERT_NE(None, w) << "the designer showed no window";
    const std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
    for (const std::string& plugin : plugins) EXPECT_NE(maps.find(plugin), std::string::npos) << plugin;
    EXPECT_TRUE(camtest::WaitFor([&] { return camtest::Listening(rtspPort); }, std::chrono::seconds(30)));
    // Its close asks "Exit?" in a real message box: this test ends it instead.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

TEST_F(DesignerProcess, TheProductProgramAsksTheLoginFirstAndEndsWhenTheWindowSystemClosesIt)
{
    // The product keeps its layout in its own folder: nothing may be written there.
    const std::string layout = std::string(DORV_BIN_DIR) + "/layout.ini";
    struct stat before{};
    const bool hadLayout = stat(layout.c_str(), &before) == 0;
    const pid_t pid = Start(std::string(DORV_BIN_DIR) + "/Dorvane-Designer", {"-dbg"}, "", "");
    ASSERT_GT(pid, 0);
    ::Display* dpy = XOpenDisplay(display.name().c_str());
    ASSERT_NE(dpy, nullptr);
    const Window login = WaitLogin(dpy, pid);
    int status = 0;
    ASSERT_NE(None, login) << "no login was asked:\n" << ReadFile(dir + "/stdout");
    EXPECT_EQ(None, FindWindow(dpy, pid, kTitle)) << "the main window waits for the login";
    SendClose(dpy, login);
    XCloseDisplay(dpy);
    ASSERT_TRUE(WaitExit(pid, 60, status)) << "the designer did not end after its login was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    const std::string printed = ReadFile(dir + "/stdout");
    EXPECT_NE(printed.find("Destroy"), std::string::npos) << printed;
    // Nothing of the runtime was looked at or ended.
    EXPECT_EQ(printed.find("servizio"), std::string::npos) << printed;
    struct stat after{};
    const bool hasLayout = stat(layout.c_str(), &after) == 0;
    EXPECT_EQ(hadLayout, hasLayout);
    if (hadLayout && hasLayout) {
        EXPECT_EQ(before.st_mtime, after.st_mtime);
    }
}

TEST_F(DesignerProcess, UnderAWindowManagerTheMainWindowShowsWholeWithoutToolkitComplaints)
{
    // The window manager gets a screen of its own: on the shared one it would frame every test's windows.
    TestDisplay own(true);
    ASSERT_FALSE(own.name().empty());
    WindowManager manager(own.name());
    if (!manager.running()) GTEST_SKIP() << "no openbox here (make deps installs it)";
    startDisplay = own.name();
    // Position, size: the program's first start (no layout), and a saved layout far larger than the
    // screen, which is brought within it.
    struct Case {
        const char* what;
        std::vector<std::int32_t> layout;
    } cases[] = {{"no saved layout", {}}, {"a layout larger than the screen", {-50, -50, 100000, 100000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink((dir + "/layout.ini").c_str());
        if (!c.layout.empty()) {
            std::ofstream out(dir + "/layout.ini", std::ios::binary);
            for (std::int32_t v : c.layout) out.write(reinterpret_cast<const char*>(&v), 4);
            const std::int32_t noPerspective = 0;
            out.write(reinterpret_cast<const char*>(&noPerspective), 4);
        }
        const pid_t pid = Start(kTestProgram, {}, "", "message|Exit?|yes\n");
        ASSERT_GT(pid, 0);
        ::Display* dpy = nullptr;
        const Window w = MainWindowOf(pid, own.name(), dpy);
        if (w == None) FAIL() << "the designer showed no window:\n" << ReadFile(dir + "/stdout");
        int status = 0;
        // Framed and placed by the manager: the whole frame, title bar too, on the 1280x1024 screen.
        int x = 0, y = 0, width = 0, height = 0;
        const auto onScreen = [&] {
            return FrameOnScreen(dpy, w, x, y, width, height) && width > 400 && height > 300 && x >= 0 && y >= 0 &&
                   x + width <= 1280 && y + height <= 1024;
        };
        EXPECT_TRUE(camtest::WaitFor(onScreen, std::chrono::seconds(20)))
            << "frame at " << x << "," << y << " size " << width << "x" << height;
        SendClose(dpy, w);
        XCloseDisplay(dpy);
        ASSERT_TRUE(WaitExit(pid, 60, status)) << "the designer did not end after its window was closed";
        EXPECT_EQ("", ToolkitComplaints(dir + "/stderr"));
    }
}
