// TransitVault.so loaded by the host's processor manager, serving real clients on
// 127.0.0.1 whose files the openssl command line opens.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/log.h>

#include "DeliveryHolds.h"
#include "PeerProcess.h"
#include "PluginProcessorManager.h"
#include "VaultTestSupport.h"
#include "DorvTestPaths.h"

using namespace vaulttest;

namespace {
// wx warnings from any thread while it lives.
class WarningCapture : public wxLog {
public:
    // SetActiveTarget returns the target it replaces, which the destructor puts back. Captures
    // must therefore end in the reverse order of their start.
    WarningCapture() : previous_(wxLog::SetActiveTarget(this)) {}
    ~WarningCapture() override { wxLog::SetActiveTarget(previous_); }
    std::vector<std::string> All()
    {
        // wxLog keeps messages from other threads until the main thread flushes, so call this from
        // the main thread. The flush has to come before the lock: it runs DoLogRecord, which takes
        // the same mutex and would block forever.
        wxLog::FlushActive();
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

protected:
    // Stores level, function and text joined by bars. Overriding at record level gives access to
    // the function name, which can be null.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::to_string(level) + "|" + std::string(info.func ? info.func : "") + "|" +
                            std::string(msg.utf8_str()));
    }

private:
    wxLog* previous_;
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

// Standard output and error of the whole process into a file while it lives.
class OutputCapture {
public:
    explicit OutputCapture(const std::string& path) : path_(path)
    {
        // Text still buffered from before would otherwise be written into the capture file.
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both streams share one open file and so one write position, which keeps them from
        // overwriting each other. Working on descriptors also catches output that bypasses stdio.
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    // Restores the streams on the first call only; -1 marks that as done. Later calls, the
    // destructor's included, just read the file again.
    std::string Stop()
    {
        if (savedOut_ >= 0) {
            // Has to happen while descriptors 1 and 2 still point at the file, or the last lines
            // would go to the real output.
            std::fflush(stdout);
            std::fflush(stderr);
            dup2(savedOut_, 1);
            dup2(savedErr_, 2);
            close(savedOut_);
            close(savedErr_);
            savedOut_ = savedErr_ = -1;
        }
        return ReadAll(path_);
    }
    ~OutputCapture() { Stop(); }

private:
    std::string path_;
    int savedOut_ = -1, savedErr_ = -1;
};

// Builds the settings answer with the port as the first VALUE and the keys file as the second.
std::string Answer(int port, const std::string& keysFile)
{
    return "<RETURN>\n<PARAMETER>\n<NAME>Communication Port<\\NAME>\n<TYPE>INT<\\TYPE>\n<VALUE>" +
           std::to_string(port) + "<\\VALUE>\n<\\PARAMETER>\n<PARAMETER>\n<NAME>Client Keys File<\\NAME>\n"
           "<TYPE>FILE<\\TYPE>\n<VALUE>" + keysFile + "<\\VALUE>\n<\\PARAMETER>\n<\\RETURN>\n";
}

PluginStartArgs SiteArgs()
{
    PluginStartArgs a;
    a.dbServer = SiteServer();
    a.dbName = VaultDbName();
    a.dbUser = TestEnv("DORV_TEST_DB_USER");
    a.dbPassword = TestEnv("DORV_TEST_DB_PASSWORD");
    return a;
}

// The manager and the client's key pair are shared by the suite, while each test gets its own
// plugin, directory and keys file. Settings changed or servers started in one test therefore don't
// carry over to the next.
class TransitVaultPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        keyDir_ = new TempDir();
        client_ = new CliKeyPair(CliKeyPair::Make(*keyDir_, "client"));
        manager_ = new PluginProcessorManager();
        // The folder must be known before LoadPlugin looks for libraries in it.
        manager_->SetProgramFolder(DORV_BIN_DIR);
        manager_->LoadPlugin();
    }
    static void TearDownTestSuite()
    {
        delete client_;
        delete keyDir_;
        // The manager's prototypes and libraries live as long as the process, as in the host.
    }
    void SetUp() override
    {
        plugin.reset(manager_->CreaProcessorPlugin("TransitVault"));
        ASSERT_TRUE(plugin);
        keysFile = dir / "clients.pem";
        // A line of plain text stands before the key, so every test that is served with this file
        // also shows that such lines don't hide the key below them.
        WriteAll(keysFile, "accepted clients\n" + client_->spki);
    }

    static TempDir* keyDir_;
    static CliKeyPair* client_;
    static PluginProcessorManager* manager_;
    std::unique_ptr<PostProcessorPlugin> plugin;
    TempDir dir;
    std::string keysFile;
};
TempDir* TransitVaultPlugin::keyDir_ = nullptr;
CliKeyPair* TransitVaultPlugin::client_ = nullptr;
PluginProcessorManager* TransitVaultPlugin::manager_ = nullptr;

// The port is the first parameter in the settings text, so the first DEFAULT is the port's.
int DefaultOf(PostProcessorPlugin& p)
{
    return std::atoi(Element(std::string(p.GetSettings(0).utf8_str()), "DEFAULT").c_str());
}
}

TEST_F(TransitVaultPlugin, IdentityAndTheSlotsThatDoNothing)
{
    EXPECT_EQ(plugin->GetType(), "TransitVault");
    EXPECT_EQ(plugin->GetName(), "TransitVault");
    EXPECT_EQ(plugin->GetDescription(), "Manage communication with socket client, to transfer transit and images");
    EXPECT_EQ(plugin->UsesBoardPins(), 0);
    EXPECT_EQ(plugin->HasOwnSettingsDialog(), 0);
    EXPECT_EQ(plugin->ShowSettings(nullptr, ""), 0);
    EXPECT_EQ(plugin->SetPinStates("<BOARD><\\BOARD>"), 0);
    EXPECT_EQ(plugin->GetPinCommands(), "");
    EXPECT_EQ(plugin->ProcessTransit(TransitArgs()), 0);
    EXPECT_EQ(plugin->Stop("", 0), 0);   // before Start: nothing to stop
}

TEST_F(TransitVaultPlugin, SettingsTable)
{
    // SetSettings returns 1 when the text asks for a reset and 0 otherwise.
    EXPECT_EQ(plugin->SetSettings("<RESET><\\RESET>"), 1);
    EXPECT_EQ(DefaultOf(*plugin), 16000);
    EXPECT_EQ(plugin->GetSettings(0),
              "<PROCESSORPLUGIN>\n<TITLE>VaultHub Settings<\\TITLE>\n<PARAMETER>\n<NAME>Communication Port<\\NAME>\n"
              "<TYPE>INT<\\TYPE>\n<SEL>0<\\SEL>\n<DEFAULT>16000<\\DEFAULT>\n<\\PARAMETER>\n<PARAMETER>\n"
              "<NAME>Client Keys File<\\NAME>\n<TYPE>FILE<\\TYPE>\n<SEL>0<\\SEL>\n<DEFAULT><\\DEFAULT>\n<\\PARAMETER>\n"
              "<\\PROCESSORPLUGIN>\n");
    // The rows run in order on one plugin: the second and third expect the 15000 left by the
    // first. A number is read as far as its digits go, so " 17000x" gives 17000 and "abc" gives 0.
    // In the last row the reset wins over the value given with it.
    struct Case {
        std::string text;
        int result;
        int port;
    } cases[] = {
        {"<RETURN><PARAMETER><VALUE>15000<\\VALUE><\\PARAMETER><\\RETURN>", 0, 15000},
        {"<RETURN><\\RETURN>", 0, 15000},                       // no VALUE: unchanged
        {"<\\VALUE>1<VALUE>", 0, 15000},                         // closing tag first: no pair
        {"<VALUE>abc<\\VALUE>", 0, 0},                           // letters: 0
        {"<VALUE> 17000x<\\VALUE>", 0, 17000},
        {Answer(15500, "/etc/keys.pem") + "<INTNAME>v<\\INTNAME>", 0, 15500},
        {"<VALUE>1<\\VALUE><RESET><\\RESET>", 1, 16000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plugin->SetSettings(wxString::FromUTF8(c.text.c_str())), c.result) << c.text;
        EXPECT_EQ(DefaultOf(*plugin), c.port) << c.text;
    }
    // Needed again because the last row reset both settings.
    plugin->SetSettings(Answer(15500, "/etc/keys.pem"));
    EXPECT_NE(plugin->GetSettings(0).find("<DEFAULT>/etc/keys.pem<\\DEFAULT>"), wxString::npos);
}

TEST_F(TransitVaultPlugin, ABusyOrInvalidPortGivesTheWarningAndAnIdleListenerThatStopEndsAtOnce)
{
    int busyPort = 0;
    const int busy = camtest::ListenOnLoopback(&busyPort);
    // One port is taken and two are outside the usable range. 70000 cut to 16 bits would become
    // 4464, a valid port, so it has to be refused by its full value.
    for (int port : {busyPort, 0, 70000}) {
        WarningCapture log;
        OutputCapture out(dir / "out.txt");
        plugin->SetSettings(Answer(port, keysFile));
        plugin->Start(SiteArgs());
        const std::string want = "WARNING: Cannot open socket port: " + std::to_string(port);
        std::vector<std::string> seen;
        // The warning comes from the listening thread, after Start may have returned, hence the
        // polling. Each All call also flushes what that thread has logged so far.
        camtest::WaitFor([&] {
            seen = log.All();
            return !seen.empty();
        });
        const auto t0 = std::chrono::steady_clock::now();
        plugin->Stop("", 0);
        const auto stopMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        // The real output is restored before the checks, so that their failure messages reach the
        // console rather than the capture file.
        const std::string printed = out.Stop();
        ASSERT_EQ(seen.size(), 1u) << port;
        EXPECT_EQ(seen[0], std::to_string(wxLOG_Warning) + "|ListenThread::InitSocket|" + want);
        EXPECT_NE(printed.find("Errore apertura socket vaulthub porta " + std::to_string(port) + "\n"), std::string::npos);
        // With no socket open there is nothing to wait for, so Stop has to end the idle thread
        // well within a second.
        EXPECT_LT(stopMs, 1000);
    }
    close(busy);
}

TEST_F(TransitVaultPlugin, StopDuringAcceptFreesThePort)
{
    const int port = camtest::FreePort();
    plugin->SetSettings(Answer(port, keysFile));
    plugin->Start(SiteArgs());
    ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
    plugin->Stop("", 0);
    EXPECT_FALSE(camtest::Listening(port));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Binding is a stricter test than a refused connection: without SO_REUSEADDR it fails as long
    // as any listener holds the port.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
    // A new Start listens again.
    plugin->Start(SiteArgs());
    EXPECT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
    plugin->Stop("", 0);
}

// While it serves a site, that site's rows not yet served (Syncro below 2) are held from the
// uplink's retention; another site's are not, and Stop lets them go.
TEST_F(TransitVaultPlugin, WhileRunningItHoldsTheSiteRowsNotYetServed)
{
    plugin->SetSettings(Answer(camtest::FreePort(), keysFile));
    PluginStartArgs args = SiteArgs();
    args.placeId = 17;
    EXPECT_EQ(DeliveryHold::AwaitedBelow(17), 0);
    plugin->Start(args);
    // The value is the Syncro bound: rows of place 17 with 0 or 1 are awaited, those with 2 are
    // not. A result of 0 means no hold.
    EXPECT_EQ(DeliveryHold::AwaitedBelow(17), 2);
    EXPECT_EQ(DeliveryHold::AwaitedBelow(18), 0);
    plugin->Start(args);   // a second Start replaces the first, and so its hold
    plugin->Stop("", 0);
    // A single Stop after two Starts has to be enough. If the first hold had stayed when the
    // second Start came, 2 would still be returned here.
    EXPECT_EQ(DeliveryHold::AwaitedBelow(17), 0);
}

TEST_F(TransitVaultPlugin, TwoClientsAreServedAtTheSameTime)
{
    const int port = camtest::FreePort();
    plugin->SetSettings(Answer(port, keysFile));
    plugin->Start(SiteArgs());
    ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
    WireClient first(port), second(port);
    ASSERT_TRUE(first.connected() && second.connected());
    // There is no TO element, so the server answers with an error. Any answer proves that the
    // connection is being served, which is all this test needs.
    const std::string noTo = "<STARTCONN><PKEY>k<\\PKEY><FROM>0000<\\FROM><\\STARTCONN>";
    second.Send(noTo);   // the first one stays connected and silent meanwhile
    // A server that handled one client after another would still be waiting for the first, and
    // this would time out.
    EXPECT_EQ(second.Next(5000).kind, Message::Error);
    first.Send(noTo);
    EXPECT_EQ(first.Next(5000).kind, Message::Error);
    plugin->Stop("", 0);
}

// Silent clients up to the cap hold their connections; one more is closed at once, unanswered,
// and counted on the error stream; once silent ones leave, a new client is served again.
TEST_F(TransitVaultPlugin, ClientsPastTheCapAreRefusedAtOnce)
{
    const int port = camtest::FreePort();
    plugin->SetSettings(Answer(port, keysFile));
    plugin->Start(SiteArgs());
    ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
    // Held by pointer because WireClient closes its descriptor when destroyed: a copy made as the
    // vector grows would close a connection still in use.
    std::vector<std::unique_ptr<WireClient>> silent;
    for (int i = 0; i < 32; ++i) {
        silent.push_back(std::make_unique<WireClient>(port));
        ASSERT_TRUE(silent.back()->connected());
    }
    const std::string noTo = "<STARTCONN><PKEY>k<\\PKEY><FROM>0000<\\FROM><\\STARTCONN>";
    {
        // The last of the cap is served while the others stay silent.
        silent.back()->Send(noTo);
        // The answer doesn't end this connection. It keeps its place, which is why the two clients
        // below still find the server full.
        EXPECT_EQ(silent.back()->Next(5000).kind, Message::Error);
    }
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        WireClient over(port);
        // Connecting succeeds even past the cap, because the system completes the handshake before
        // the server accepts. The refusal shows only as the close that follows.
        ASSERT_TRUE(over.connected());
        // Next reports Closed only when no bytes are left in its buffer, so this also proves that
        // nothing was sent before the close.
        EXPECT_EQ(over.Next(5000).kind, Message::Closed) << "past the cap: closed at once";
    }
    const std::string err = testing::internal::GetCapturedStderr();
    size_t refused = 0;
    for (size_t at = err.find("Transit server busy"); at != std::string::npos; at = err.find("Transit server busy", at + 1))
        ++refused;
    EXPECT_EQ(refused, 2u) << err;
    silent.clear();
    bool served = false;
    // The server needs a moment to notice that the silent clients have gone. Until a place is free
    // a new connection may still be refused, so the client tries again.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        WireClient again(port);
        again.Send(noTo);
        served = again.Next(5000).kind == Message::Error;
    }
    EXPECT_TRUE(served);
    plugin->Stop("", 0);
}

// Adds rows in the test database, emptied before and after each test so that counts and Syncro
// values depend only on what the test inserts.
class TransitVaultPluginDb : public TransitVaultPlugin {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        TransitVaultPlugin::SetUp();
        rows = std::make_unique<SiteRows>();
        ASSERT_TRUE(rows->ok());
        rows->Clear();
    }
    void TearDown() override
    {
        // Destroying the plugin joins its connection threads, so none of them can still touch the
        // tables while they are emptied.
        plugin.reset();
        // The pointer is null when SetUp ended before the rows were created.
        if (rows) rows->Clear();
    }
    std::unique_ptr<SiteRows> rows;
};

TEST_F(TransitVaultPluginDb, AConnectionOutlivesStopAndItsFilesOpenWithTheOpensslCommandLine)
{
    // 5014 bytes in all, more than two blocks of 2048, with bytes outside ASCII, so both the
    // splitting into blocks and the binary handling are tested.
    const std::string image = "image bytes \x80\xff" + std::string(5000, 'i');
    WriteAll(dir / "main.jpg", image);
    WriteAll(keysFile, client_->pkcs1);   // a listed key matches in any of its forms
    const int port = camtest::FreePort();
    plugin->SetSettings(Answer(port, keysFile));
    plugin->Start(SiteArgs());
    ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
    // The file lists one form of the key while the client offers each of the three in turn.
    for (const std::string* form : {&client_->spki, &client_->pkcs1, &client_->xml}) {
        rows->Clear();
        const int id = rows->AddTransit("VTCLI", "2026-03-05 08:07:06.045", dir / "main.jpg");
        WireClient client(port);
        ASSERT_TRUE(client.connected());
        client.Send("<SENDBLOCK><NUM>0<\\NUM><\\SENDBLOCK>");   // answered: the connection is being served
        ASSERT_EQ(client.Next(5000).kind, Message::Error);
        // Only the last round stops the server, since the earlier ones need the listener for the
        // next connection. The SENDBLOCK answer above makes sure the connection has been accepted
        // before Stop closes the port.
        if (form == &client_->xml) plugin->Stop("", 0);   // the connection carries on
        client.Send(StartConn(*form));
        ClientScript proving;
        // Makes the client put the proof into its acknowledgement of the last block of the first
        // file. The proof is computed from the unwrapped key, so only a holder of the private key
        // can form it.
        proving.proveWith = client_->privatePath;
        const Exchange ex = RunExchange(client, proving);
        // The transit file comes first, then the one image that the row names.
        ASSERT_EQ(ex.files.size(), 2u);
        std::string plain;
        ASSERT_TRUE(OpenWithCli(dir, *client_, ex.files[0].bytes, plain));
        EXPECT_NE(plain.find("<PLATE>VTCLI<\\PLATE>"), std::string::npos);
        ASSERT_TRUE(OpenWithCli(dir, *client_, ex.files[1].bytes, plain));
        EXPECT_EQ(plain, image);
        // The name sent is the transit's day as a folder, a backslash and the image's base name,
        // without the local directory.
        EXPECT_EQ(ex.files[1].fname, "05_03_2026\\main.jpg");
        EXPECT_EQ(ex.endConns, 1);
        EXPECT_EQ(rows->Syncro().at(id), 2);
    }
    // Checked only now: the last exchange ran to its end with the listener already gone.
    EXPECT_FALSE(camtest::Listening(port));
}

TEST_F(TransitVaultPluginDb, UnlistedKeysGetNothingAndNoFileMeansNobody)
{
    // A well-formed key pair that is simply not in the list, so the refusal can't come from a key
    // that fails to parse.
    const CliKeyPair stranger = CliKeyPair::Make(*keyDir_, "stranger");
    const int id = rows->AddTransit("VTP", "2026-03-05 08:07:06.045", "/none");
    struct Case {
        const char* what;
        std::string keysFileText;   // "" : no file at all
        const std::string* key;
    } cases[] = {
        {"not listed", client_->spki, &stranger.spki},
        {"no keys file", "", &client_->spki},
        {"empty keys file", "\n", &client_->spki},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "keys-case.pem";
        // The path is reused, so without this the "no keys file" case would still find the list
        // written by the case before it.
        unlink(path.c_str());
        if (!c.keysFileText.empty()) WriteAll(path, c.keysFileText);
        const int port = camtest::FreePort();
        plugin->SetSettings(Answer(port, path));
        plugin->Start(SiteArgs());
        ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));
        WireClient client(port);
        client.Send(StartConn(*c.key));
        EXPECT_EQ(client.Next(5000).kind, Message::Error) << c.what;
        // The refusal leaves the connection open, so the client ends it itself and must get
        // exactly one ENDCONN back.
        client.Send("<ENDCONN><\\ENDCONN>");
        const Exchange ex = RunExchange(client);
        EXPECT_TRUE(ex.files.empty()) << c.what;
        EXPECT_EQ(ex.endConns, 1) << c.what;
        // A refused client must not change the row: Syncro stays at 0, so the transit is still
        // there for a listed one.
        EXPECT_EQ(rows->Syncro().at(id), 0) << c.what;
        plugin->Stop("", 0);
    }
}

TEST_F(TransitVaultPluginDb, NeitherPasswordNorKeyTextReachesTheOutputOrTheLog)
{
    WriteAll(dir / "main.jpg", "picture");
    rows->AddTransit("VTSECRET", "2026-03-05 08:07:06.045", dir / "main.jpg");
    // This file is never created, which makes the server print its message about a missing file,
    // checked further down.
    rows->AddImage(dir / "absent.jpg", "VTSECRET", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.045", 1, 0);
    const int port = camtest::FreePort();
    plugin->SetSettings(Answer(port, keysFile));
    WarningCapture log;
    // Declared outside the capture block so that the checks can run once the real output is back.
    Exchange ex;
    std::string printed;
    {
        OutputCapture out(dir / "out.txt");
        plugin->Start(SiteArgs());
        // A plain condition instead of an assertion: leaving the test here would skip Stop and the
        // reading of the output. If the port never opens, the file count below fails and shows
        // what was printed.
        if (camtest::WaitFor([&] { return camtest::Listening(port); })) {
            WireClient client(port);
            client.Send(StartConn(client_->spki));
            ex = RunExchange(client);
        }
        plugin->Stop("", 0);
        plugin.reset();   // joins the connection threads
        printed = out.Stop();
    }
    ASSERT_EQ(ex.files.size(), 2u) << printed;
    const std::string password = TestEnv("DORV_TEST_DB_PASSWORD");
    // An empty text is found in any string, so the search below would mean nothing without a real
    // password.
    ASSERT_FALSE(password.empty());
    std::vector<std::string> secrets = {password};
    for (const ReceivedFile& f : ex.files) {
        std::string plain, keyText;
        ASSERT_TRUE(OpenWithCli(dir, *client_, f.bytes, plain, &keyText));
        secrets.push_back(keyText);
        // The first 48 of the 64 digits are the part that decrypts. Output holding only those
        // would not match a search for the whole key text.
        secrets.push_back(keyText.substr(0, 48));
    }
    // These two messages must be present. They prove that the capture worked, so that finding no
    // secret in it means something.
    EXPECT_NE(printed.find("Rilevati 1 transiti"), std::string::npos) << printed;
    EXPECT_NE(printed.find("File non esiste"), std::string::npos);
    std::string logged;
    // Collected after the plugin is gone, so messages from its finished threads are included as
    // well.
    for (const std::string& m : log.All()) logged += m + "\n";
    for (const std::string& s : secrets) {
        EXPECT_EQ(printed.find(s), std::string::npos) << s;
        EXPECT_EQ(logged.find(s), std::string::npos) << s;
    }
}
