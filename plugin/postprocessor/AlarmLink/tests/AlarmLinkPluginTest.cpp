// AlarmLink.so loaded by the host's processor manager from a program tree of its own,
// answering requests over loopback. The NVR calls reach only the platform's stand-in,
// whose journal the cases read.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "OpenSslCli.h"
#include "PeerProcess.h"
#include "PluginProcessorManager.h"
#include "platform/NvrBridge.h"
#include "platform/Paths.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// The rows travel as one JSON argument, an inner array per sheet row with the title row first. The
// caller has to check for 0 before it relies on the workbook.
int MakeXls(const std::string& path, const std::string& rowsJson)
{
    return vaulttest::TempDir::Run(
        {"/usr/bin/python3", std::string(DORV_SOURCE_DIR) + "/scripts/make-xls.py", path, rowsJson}, "", "");
}

// One request per connection: the text goes out whole and the close marks its end. A failed ASSERT
// returns from this function only, so the calling case still runs on to its next wait.
void Send(int port, const std::string& text)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // MSG_NOSIGNAL turns a connection the peer has already closed into an error return, where a
    // SIGPIPE would end the whole test process.
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    close(fd);
}

// The recorder calls are written as name(args) in the order they were made. Other names in the
// journal are left out, so a case can wait for an exact count of calls.
std::vector<std::string> Journal()
{
    std::vector<std::string> out;
    // With start position 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    for (const NvrCall& c : NvrJournal())
        if (c.name.rfind("IvBind2", 0) == 0) out.push_back(c.name + "(" + c.args + ")");
    return out;
}

// A file that cannot be opened reads as an empty string, so a case can poll for output that its
// command has not yet created.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The cases share one manager and one program tree, while each gets its own plug-in instance and
// port. What a case leaves in the tree or in the journal is cleared by the next SetUp, so the
// cases do not depend on their order.
class AlarmLinkPlugin : public ::testing::Test {
protected:
    // One program tree for the suite: the loader keeps the first path a library was
    // loaded from, and the plug-in finds its folder from it.
    static void SetUpTestSuite()
    {
        // Has to be set before the first fixture object is built, because the member reference
        // tree is bound to *treeDir_ at construction.
        treeDir_ = new vaulttest::TempDir();
        const vaulttest::TempDir& t = *treeDir_;
        fs::create_directories(t / "plugin/postprocessor");
        // The library stays in the build folder but is loaded under a path inside the tree, so the
        // plug-in works in this tree's AlarmLink folder and not in the build's.
        fs::create_symlink(DORV_BIN_DIR + "/plugin/postprocessor/AlarmLink.so", t / "plugin/postprocessor/AlarmLink.so");
        fs::create_directories(t / "templ");
        // Needed by the cases that start without a list and expect a new one to appear.
        fs::copy_file(DORV_BIN_DIR + "/templ/alarmlink.xls", t / "templ/alarmlink.xls");
        manager_ = new PluginProcessorManager();
        manager_->SetProgramFolder(wxString::FromUTF8(t.path()));
        manager_->LoadPlugin();
    }
    static void TearDownTestSuite()
    {
        // The manager's prototypes and libraries live as long as the process, as in the host.
        delete treeDir_;
    }
    // Runs after the fixture object is built and before the case's body. A fatal failure here
    // skips the body, but TearDown still runs.
    void SetUp() override
    {
        // A list or script from an earlier case would otherwise be used by this one.
        fs::remove_all(tree / "AlarmLink");
        // The command script appends to args.txt, so old lines would spoil the count of runs. The
        // files ran and x are the signs that something was run which should not have been.
        for (const char* f : {"args.txt", "ran", "outside.sh", "x"}) fs::remove(tree / f);
        plugin.reset(manager_->CreaProcessorPlugin("AlarmLink"));
        ASSERT_TRUE(plugin);
        port = camtest::FreePort();
        // The journal outlives the single case; the counts awaited below start from zero.
        ClearNvrJournal();
    }
    void TearDown() override
    {
        // The pointer is null when SetUp failed to create the plug-in. After
        // AMissingOrOutsideCommandRunsNothing this is the second Stop on the same instance.
        if (plugin) plugin->Stop("", 0);
    }
    // The answer of the generic dialog: port, addresses, limits, list and command.
    wxString Answer(const std::string& list = "alarmlink.xls", const std::string& command = "alarmlink_command.exe")
    {
        // The order matters, as every value below is written under the same name x. After the port
        // come the camera, the recorder and the local address, then the speed limits (minimum 0
        // with event 21, maximum 100 with event 22), and the density limits in the same pattern.
        const std::string values[] = {std::to_string(port), "10.1.1.5", "10.9.9.9", "10.0.0.2", "0", "21", "100",
                                      "22", "0", "31", "100", "32", list, command};
        // The heading has a name but no value, so the port is the first value in the text.
        wxString t = "<RETURN>\n<PARAMETER>\n<NAME>Network Settings<\\NAME>\n<\\PARAMETER>\n";
        for (const std::string& v : values)
            t << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v.c_str()) << "<\\VALUE>\n<\\PARAMETER>\n";
        return t + "<\\RETURN>\n";
    }
    // The settings go in before Start because they carry the port to listen on. Start may return
    // before the port is open, hence the polling; a request sent too early would fail to connect.
    void StartListening(const wxString& answer)
    {
        ASSERT_EQ(plugin->SetSettings(answer), 0);
        ASSERT_EQ(plugin->Start(PluginStartArgs()), 0);
        // Listening once a connection is taken: an ACPING does nothing.
        ASSERT_TRUE(camtest::WaitFor([&] {
            // Each try takes a new socket, since one whose connect has failed cannot be relied on
            // for another.
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            // The probe is itself a request to the plug-in. A ping makes no recorder call, so the
            // journal is still empty when the case sends its own request.
            if (ok) send(fd, "ACPING", 6, MSG_NOSIGNAL);
            close(fd);
            return ok;
        }));
    }

    static vaulttest::TempDir* treeDir_;
    static PluginProcessorManager* manager_;
    const vaulttest::TempDir& tree = *treeDir_;
    std::unique_ptr<PostProcessorPlugin> plugin;
    // Taken anew for each case; Answer writes it into the settings and the senders connect to it.
    int port = 0;
};
vaulttest::TempDir* AlarmLinkPlugin::treeDir_ = nullptr;
PluginProcessorManager* AlarmLinkPlugin::manager_ = nullptr;

} // namespace

TEST_F(AlarmLinkPlugin, IdentityAndSettings)
{
    EXPECT_EQ(plugin->GetType(), "AlarmLink");
    EXPECT_EQ(plugin->GetName(), "AlarmLink");
    EXPECT_EQ(plugin->GetDescription(), "AlarmLink Post Processor");
    EXPECT_EQ(plugin->UsesBoardPins(), 0);
    EXPECT_EQ(plugin->HasOwnSettingsDialog(), 0);
    EXPECT_EQ(plugin->ProcessTransit(TransitArgs()), 0);
    EXPECT_EQ(plugin->GetPinCommands(), "");
    // A reset is answered with 1, an ordinary answer with 0. The dialog text read next has to show
    // the default port and command.
    EXPECT_EQ(plugin->SetSettings("<RESET><\\RESET>"), 1);
    const wxString d = plugin->GetSettings(0);
    EXPECT_TRUE(d.StartsWith("<PROCESSORPLUGIN>\n<TITLE>AlarmLink Processor Settings<\\TITLE>\n<PARAMETER>\n"
                             "<NAME>Network Settings<\\NAME>\n"))
        << d;
    EXPECT_NE(d.find("<NAME>Server Port:<\\NAME>\n<TYPE>STRING<\\TYPE>\n<SEL> <\\SEL>\n<DEFAULT>7777<\\DEFAULT>"),
              wxString::npos);
    EXPECT_NE(d.find("<NAME>Command:<\\NAME>\n<TYPE>STRING<\\TYPE>\n<SEL> <\\SEL>\n"
                     "<DEFAULT>alarmlink_command.exe<\\DEFAULT>"),
              wxString::npos);
    // Stored values come back as the defaults of the next dialog text, which is how the case reads
    // them.
    EXPECT_EQ(plugin->SetSettings(Answer("mine.xls", "run.sh")), 0);
    EXPECT_NE(plugin->GetSettings(0).find("<DEFAULT>mine.xls<\\DEFAULT>"), wxString::npos);
    EXPECT_NE(plugin->GetSettings(0).find("<DEFAULT>10.9.9.9<\\DEFAULT>"), wxString::npos);
    // A cut answer leaves the rest as it was.
    EXPECT_EQ(plugin->SetSettings("<VALUE>8000<\\VALUE>"), 0);
    // The single value replaced the first setting, the port, and the recorder address set before
    // is still there.
    EXPECT_NE(plugin->GetSettings(0).find("<DEFAULT>8000<\\DEFAULT>"), wxString::npos);
    EXPECT_NE(plugin->GetSettings(0).find("<DEFAULT>10.9.9.9<\\DEFAULT>"), wxString::npos);
}

TEST_F(AlarmLinkPlugin, VehiclesBecomeBookmarksAndSpeedEvents)
{
    StartListening(Answer());
    EXPECT_TRUE(FileExists(tree / "AlarmLink/alarmlink.xls"));   // a new list with the title row
    // 87.5 lies between the limits 0 and 100, so the bookmark is the only call. The text has no
    // final line break, and its last key must still be read whole.
    Send(port, "VEHICLE\nclass=2\nlane=1\nspeed=87.5\nheight=150\nwidth=180\nlength=450");
    // A fatal check, because indexing an empty journal on the next line would be undefined
    // behaviour.
    ASSERT_TRUE(camtest::WaitFor([&] { return Journal().size() == 1; }));
    EXPECT_EQ(Journal()[0], "IvBind2AddBookmark(\"10.9.9.9\", \"10.1.1.5\", "
                            "\"VEHICLE;class=2;lane=1;speed=87.5;height=150;width=180;length=450;\", NULL)");
    // Done only once the first request's single call has arrived; cleared earlier, that call could
    // be counted with the second request.
    ClearNvrJournal();
    // 120 is above the maximum of 100, so event 22 comes first and the bookmark second. Keys that
    // the request lacks are left out of the bookmark.
    Send(port, "vehicle\nspeed=120\n");   // lower case: still the built-in type
    ASSERT_TRUE(camtest::WaitFor([&] { return Journal().size() == 2; }));
    EXPECT_EQ(Journal()[0], "IvBind2SendEvent(\"10.9.9.9\", 22, \"10.0.0.2\", NULL)");
    EXPECT_EQ(Journal()[1], "IvBind2AddBookmark(\"10.9.9.9\", \"10.1.1.5\", \"VEHICLE;speed=120;\", NULL)");
}

TEST_F(AlarmLinkPlugin, KeywordRowsFireInOrderAndTheirCommandGetsCellsUnchanged)
{
    fs::create_directories(tree / "AlarmLink");
    // A cell a shell would run: it must reach the command as one argument, unchanged.
    const std::string hostile = "north \"gate\" $(touch " + (tree / "x") + "); ls";
    // The quotes are escaped for JSON only, so the cell holds the same text as hostile. The list
    // is written before the plug-in starts, since a start without a list puts a new one there.
    ASSERT_EQ(MakeXls(tree / "AlarmLink/alarmlink.xls",
                      R"([["KEYWORD","ALARMID","BOOKMARK","CAMERAIP"],
                          ["Gate Open",5,"north \"gate\" $(touch )" + (tree / "x") + R"(); ls","10.0.0.7"],
                          ["other",6,"no","10.0.0.8"],
                          [" gate open",9,"second","10.0.0.9"]])"),
              0);
    const std::string out = tree / "args.txt";
    // Each run appends one line with its own path and every argument in brackets, so a cell split
    // into several arguments would show as extra brackets.
    vaulttest::WriteAll(tree / "AlarmLink/run.sh", "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                                                     out + "'\necho >> '" + out + "'\n");
    fs::permissions(tree / "AlarmLink/run.sh", fs::perms::owner_all);
    StartListening(Answer("alarmlink.xls", "run.sh"));
    // Trimmed and in upper case this equals the first and third rows but not "other". Two rows
    // with an event and a bookmark each make the four calls awaited below.
    Send(port, "  gate OPEN \n");
    ASSERT_TRUE(camtest::WaitFor([&] { return Slurp(out).size() > 0 && Journal().size() == 4; }));
    // The second row's command comes after its recorder calls, so four calls do not yet mean two
    // finished runs. Two line ends do.
    ASSERT_TRUE(camtest::WaitFor([&] {
        const std::string lines = Slurp(out);
        return std::count(lines.begin(), lines.end(), '\n') == 2;
    }));
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "IvBind2SendEvent(\"10.9.9.9\", 5, \"10.0.0.2\", NULL)",
                             "IvBind2AddBookmark2(\"10.9.9.9\", \"10.0.0.7\", \"" + hostile + "\", NULL, 1)",
                             "IvBind2SendEvent(\"10.9.9.9\", 9, \"10.0.0.2\", NULL)",
                             "IvBind2AddBookmark2(\"10.9.9.9\", \"10.0.0.9\", \"second\", NULL, 1)"}));
    const std::string path = tree / "AlarmLink/run.sh";
    // The command gets the keyword trimmed and in upper case, then the bookmark cell as it stands,
    // then the alarm number.
    EXPECT_EQ(Slurp(out), "[" + path + "][GATE OPEN][" + hostile + "][5]\n[" + path + "][GATE OPEN][second][9]\n");
    // The file would exist if a shell had expanded the $(touch ...) in the cell.
    EXPECT_FALSE(FileExists(tree / "x"));
}

TEST_F(AlarmLinkPlugin, PingsAndAnUnreadableListChangeNothing)
{
    fs::create_directories(tree / "AlarmLink");
    // The file exists but is no workbook, so the start must neither replace it nor fail because of
    // it.
    vaulttest::WriteAll(tree / "AlarmLink/alarmlink.xls", "locked or damaged");
    StartListening(Answer());
    EXPECT_EQ(Slurp(tree / "AlarmLink/alarmlink.xls"), "locked or damaged");
    // The speed of 500 would raise the maximum event if the ping were taken for a vehicle.
    Send(port, "acPing\nspeed=500\n");
    // A ping leaves nothing to wait for, so a vehicle request follows it. Its speed of 1 is within
    // the limits and gives exactly one bookmark.
    Send(port, "VEHICLE\nspeed=1\n");
    ASSERT_TRUE(camtest::WaitFor([&] { return Journal().size() == 1; }));
    EXPECT_EQ(Journal()[0].rfind("IvBind2AddBookmark(", 0), 0u);
}

TEST_F(AlarmLinkPlugin, AMissingOrOutsideCommandRunsNothing)
{
    fs::create_directories(tree / "AlarmLink");
    // Two rows with the same keyword: the calls of the second show that the command step of the
    // first is over.
    ASSERT_EQ(MakeXls(tree / "AlarmLink/alarmlink.xls",
                      R"([["KEYWORD","ALARMID","BOOKMARK","CAMERAIP"],["GATE",5,"b","c"],["GATE",6,"b","c"]])"),
              0);
    // The script exists and may be executed, so only the rule on names can keep it from running.
    vaulttest::WriteAll(tree / "outside.sh", "#!/bin/sh\ntouch '" + tree / "ran" + "'\n");
    fs::permissions(tree / "outside.sh", fs::perms::owner_all);
    StartListening(Answer("alarmlink.xls", "../outside.sh"));
    Send(port, "GATE\n");
    // The second row's calls come after the first row's command step.
    ASSERT_TRUE(camtest::WaitFor([&] { return Journal().size() == 4; }));
    // The fourth call still comes before the second row's own command step, so the plug-in is
    // stopped before the marker is looked for.
    plugin->Stop("", 0);
    EXPECT_FALSE(FileExists(tree / "ran"));
}
