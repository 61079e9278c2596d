// The demo site as a newcomer runs it: the prepared project and its served clip of plate
// photographs, opened by the product program from its command line after the login, read
// plates that the photographs' ground truth names.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <set>

#include "DesignerProcess.h"
#include "PeerProcess.h"
#include "DorvTestPaths.h"

using namespace designer_process;

namespace {

// Runs the demo site from end to end: a script prepares a project and serves its clip, the
// designer opens it, a login is typed over X, and the day's CSV log is polled until it names three
// different plates of the ground truth. The order matters: preparing must have ended before
// serving starts, the port must listen before the designer connects, and the log is measured
// before the designer starts so that only new lines count. The fixture skips the test where a
// display, ffmpeg, the photographs or the character model is absent.
const std::string kPhotos = std::string(DORV_SHARED_DIR) + "/data/plates/eu-dev";
const std::string kBuild = std::string(DORV_BIN_DIR) + "/..";
// Windows are found by comparing the whole title, so this text must follow any change of the
// program's title. The main window adds " - demo" to it.
const char* const kTitle = "Dorvanta - Dorvane Designer 1.17.2";

// Tries the program in each folder of PATH and asks for execute permission. Empty entries are
// passed over, and an unset PATH gives false.
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The plates of the photographs' ground-truth files (the last tab-separated field).
std::set<std::string> TruePlates()
{
    std::set<std::string> out;
    if (DIR* d = opendir(kPhotos.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // Requires at least one character before the extension, so a file named just ".txt" is
            // passed over.
            if (n.size() < 5 || n.compare(n.size() - 4, 4, ".txt") != 0) continue;
            // A line end left on the text would become part of the plate, which would then never
            // equal one from the log.
            std::string line = ReadFile(kPhotos + "/" + n);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            // "a.jpg<tab>10<tab>AB123" gives "AB123"; a file without a tab adds nothing.
            const size_t tab = line.rfind('\t');
            if (tab != std::string::npos) out.insert(line.substr(tab + 1));
        }
        closedir(d);
    }
    // Empty when the folder cannot be opened, which SetUp turns into a skip.
    return out;
}

// The demo lane's log of today, "<lane>_dd_mm_yyyy.csv" below the program's folder.
std::string TodaysLog()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    // tm_mon counts from 0 and tm_year from 1900: 2 and 124 are printed as 03 and 2024.
    std::snprintf(name, sizeof name, "DemoLane_%02d_%02d_%04d.csv", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return std::string(DORV_BIN_DIR) + "/LPR_Logs/" + name;
}

// A file that does not exist counts as 0 bytes, so a log created during the test is read from its
// start.
long long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// The plate field of every whole line after the first `from` bytes.
std::vector<std::string> PlatesAfter(const std::string& path, long long from)
{
    std::string text = ReadFile(path);
    std::vector<std::string> out;
    if (static_cast<long long>(text.size()) <= from) return out;
    std::stringstream lines(text.substr(static_cast<size_t>(from)));
    std::string line;
    while (std::getline(lines, line)) {
        // Reaching the end of the text means that no newline closed this line. It is left out now
        // and read whole at a later poll.
        if (lines.eof()) break;   // a line still being written
        const size_t a = line.find(';');
        if (a == std::string::npos) continue;
        const size_t b = line.find(';', a + 1);
        // The second field: in "x;AB123;y" the semicolons are at 1 and 7, which gives 7 - 1 - 1 =
        // 5 characters from position 2. Without a second semicolon the rest of the line is taken.
        const std::string plate = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        // The heading line has the word PLATE in this field.
        if (plate != "PLATE") out.push_back(plate);
    }
    return out;
}

// A program in a process group of its own, ended with the whole group.
class Group {
public:
    // Process group 0 makes the child the leader of a new group whose id is its own pid. The
    // destructor can then signal the script together with the programs it started.
    Group(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log)
    {
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // File actions run in the order they were added: output must already go to the log when
        // the error stream is made a copy of it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
        e.push_back(nullptr);
        // posix_spawn does not search PATH, so argv[0] has to be a full path. A failed start
        // leaves -1, which the destructor checks.
        if (posix_spawn(&pid_, a[0], &actions, &attr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    ~Group()
    {
        // With -1 the negated pid would be process 1, and with 0 the signal would go to the test's
        // own group.
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        int status;
        // WaitExit kills and reaps the leader itself when the ten seconds are over; the group
        // signals are for its children.
        if (!WaitExit(pid_, 10, status)) kill(-pid_, SIGKILL);
        kill(-pid_, SIGKILL);   // whatever of the group is left
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Ends a started program whatever way the test leaves.
struct KillAtEnd {
    pid_t pid;
    ~KillAtEnd()
    {
        // kill with -1 would signal every process this user may signal.
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
    }
};

// The display is a member, so it is there before SetUp and outlives TearDown and everything
// started in the test body.
class DemoSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here returns before dir is set, and TearDown then has nothing to check or delete.
        if (display.name().empty()) GTEST_SKIP() << "no X display and no Xvfb to start one";
        if (!OnPath("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
        if (TruePlates().empty()) GTEST_SKIP() << "no photographs in " << kPhotos;
        // Built with the whole program from the shared training images, not for the test sets alone.
        if (access((DORV_BIN_DIR + "/ocr.dat").c_str(), R_OK) != 0) GTEST_SKIP() << "no character model in " << DORV_BIN_DIR;
        // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a
        // literal.
        char tmpl[] = "/tmp/dorv-demo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        port = camtest::FreePort();
        ASSERT_GT(port, 0);
        // The display and the demo variables are dropped from the inherited environment, so that
        // the values added below are the only ones of their names.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "DORV_DEMO_", 10) != 0) env.push_back(*e);
        env.push_back("DISPLAY=" + display.name());
        env.push_back("DORV_DEMO_DIR=" + dir);
        env.push_back("DORV_DEMO_PORT=" + std::to_string(port));
        env.push_back("DORV_SHARED_DIR=" + std::string(DORV_SHARED_DIR));
        env.push_back("DORV_RTSP_PORT=" + std::to_string(camtest::FreePort()));
        env.push_back("DORV_RTSP_ADDRESS=127.0.0.1");
    }
    void TearDown() override
    {
        if (dir.empty()) return;
        // The designer has been ended by now, as its guard is a local of the test body. If it was
        // never started, the file is absent and reads as empty.
        EXPECT_EQ("", ToolkitComplaints(dir + "/stderr"));
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::vector<std::string> Script(const char* command) const
    {
        return {"/bin/bash", std::string(DORV_SOURCE_DIR) + "/scripts/demo-site.sh", command, kBuild};
    }

    TestDisplay display;
    std::string dir;
    int port = 0;
    std::vector<std::string> env;
};

}  // namespace

TEST_F(DemoSite, ThePreparedProjectOpenedAndSampledFromTheCommandLineReadsTruePlates)
{
    const pid_t prepare = Spawn(Script("prepare"), env, dir + "/prepare.log", dir + "/prepare.err");
    ASSERT_GT(prepare, 0);
    int status = 0;
    ASSERT_TRUE(WaitExit(prepare, 600, status));
    // The exit code means something only after a normal exit, hence the test for that first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ReadFile(dir + "/prepare.log") << ReadFile(dir + "/prepare.err");
    const std::string project = dir + "/demo/demo.dpj";
    for (const char* f : {"demo.dpj", "cameras.dat", "lanes.dat", "layout.ini"})
        EXPECT_GT(FileSize(dir + "/demo/" + f), 0) << f;
    // The camera reads the served stream.
    EXPECT_NE(ReadFile(dir + "/demo/cameras.dat").find("http://127.0.0.1:" + std::to_string(port) + "/demo.mjpg"),
              std::string::npos);

    // Declared before the designer's guard and so destroyed after it: the stream is still served
    // while the designer is being ended.
    Group serve(Script("serve"), env, dir + "/serve.log");
    ASSERT_GT(serve.pid(), 0);
    ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }, std::chrono::seconds(60)))
        << ReadFile(dir + "/serve.log");

    const std::string log = TodaysLog();
    const long long before = FileSize(log);
    const pid_t designer = Spawn({std::string(DORV_BIN_DIR) + "/Dorvane-Designer", "--open", project,
                                  "--start-sampling"},
                                 env, dir + "/stdout", dir + "/stderr");
    ASSERT_GT(designer, 0);
    // Placed directly after the start, since each ASSERT or FAIL below leaves the function at
    // once.
    KillAtEnd end{designer};
    ::Display* dpy = XOpenDisplay(display.name().c_str());
    ASSERT_NE(dpy, nullptr);
    // None can also mean that the designer has ended, not just that the time ran out.
    const Window login = WaitForWindow(dpy, designer, "Please insert administrator access information");
    if (login == None) {
        XCloseDisplay(dpy);
        FAIL() << "no login was asked:\n" << ReadFile(dir + "/stdout");
    }
    // Nothing is opened before the login has passed.
    EXPECT_EQ(FileSize(log), before);
    LogIn(dpy, login, "admin", "tervakol");
    const Window main = WaitForWindow(dpy, designer, (std::string(kTitle) + " - demo").c_str());
    XCloseDisplay(dpy);
    EXPECT_NE(None, main) << "the main window does not show the demo project";

    // Each photograph stands two seconds: several true plates come within the first minute.
    const std::set<std::string> truth = TruePlates();
    // Sets, so that a plate read many times counts once.
    std::set<std::string> trueReads, otherReads;
    camtest::WaitFor(
        [&] {
            // Each poll reads all the new lines again, so the results of the previous poll are
            // dropped first.
            trueReads.clear();
            otherReads.clear();
            for (const std::string& plate : PlatesAfter(log, before))
                (truth.count(plate) ? trueReads : otherReads).insert(plate);
            return trueReads.size() >= 3;
        },
        std::chrono::seconds(240));
    // Plates outside the ground truth do not fail the test; they are listed in the message to help
    // explain too few true ones.
    std::string seen;
    for (const std::string& p : otherReads) seen += " " + p;
    EXPECT_GE(trueReads.size(), 3u) << "plates read that no photograph holds:" << seen << "\n"
                                    << ReadFile(dir + "/stdout");
}
