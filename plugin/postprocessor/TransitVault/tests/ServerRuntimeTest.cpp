// A client connection served over a real loopback socket, with the transits in
// PostgreSQL and a client written from the wire format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

#include "DbSettings.h"
#include "PeerProcess.h"
#include "ServerRuntime.h"
#include "TransitTimes.h"
#include "VaultTestSupport.h"

using namespace vaulttest;

namespace {
// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes in every
// run and a failure can be repeated. A length of 0 gives an empty string.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);   // half of them at 0x80 and above
    return s;
}

// Shortens the receive and acknowledgment waits so that tests which provoke a timeout end quickly.
// The other options keep their defaults, and a test that needs a different limit changes its own
// copy.
ServerOptions ShortWaits()
{
    ServerOptions o;
    o.receiveWaitMs = 100;
    o.ackWaitMs = 300;
    return o;
}

// Serves each connection on a thread of its own while the test body plays the client. The key
// pairs are shared by the whole suite; rows, settings, image folder and threads belong to a single
// test.
class VaultConnection : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory has to exist first, because both key pairs are made in it.
        keyDir_ = new TempDir();
        client_ = new CliKeyPair(CliKeyPair::Make(*keyDir_, "client"));
        stranger_ = new CliKeyPair(CliKeyPair::Make(*keyDir_, "stranger"));
    }
    static void TearDownTestSuite()
    {
        // The directory is deleted last, after the key pairs that were made in it.
        delete client_;
        delete stranger_;
        delete keyDir_;
    }

    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        rows = std::make_unique<SiteRows>();
        ASSERT_TRUE(rows->ok());
        // Rows left behind by an interrupted run would otherwise show up as pending transits and
        // upset the counts.
        rows->Clear();
        settings = MakeDbSettings(SiteServer(), VaultDbName(),
                                  TestEnv("DORV_TEST_DB_USER"), TestEnv("DORV_TEST_DB_PASSWORD"));
    }
    void TearDown() override
    {
        // Joining comes before clearing, because a server thread may still be marking rows. It is
        // also required by the language: destroying a std::thread that is still joinable
        // terminates the program.
        for (std::thread& t : servers) t.join();
        // The pointer is still null if SetUp ended before creating the rows.
        if (rows) rows->Clear();
    }

    // A server connection on a fresh loopback socket, served on its own thread.
    std::unique_ptr<WireClient> Connect(ServerOptions options = ShortWaits(),
                                        const std::string& acceptedKeys = std::string())
    {
        int port = 0;
        const int listener = camtest::ListenOnLoopback(&port);
        // The client can connect before accept is called on this same thread, because the kernel
        // completes the handshake for a listening socket and queues the connection.
        auto client = std::make_unique<WireClient>(port);
        const int accepted = accept(listener, nullptr, nullptr);
        close(listener);
        // Without an explicit list only the client's own key is accepted, so the stranger's key is
        // refused by default.
        auto keys = std::make_shared<const ClientKeys>(ClientKeys::FromText(acceptedKeys.empty() ? client_->spki : acceptedKeys));
        // The socket, the keys and the options are copied into the thread, but settings is a
        // member and is reached through the captured this pointer. The fixture must therefore
        // outlive the thread, which the join in TearDown ensures.
        servers.emplace_back([=] {
            ServerRuntime server(accepted, settings.connectionString, settings.name, keys, options, nullptr);
            server.Entry();
        });
        return client;
    }

    // Returns the full path, since that is what goes into the database row and what the server
    // later opens.
    std::string WriteImage(const std::string& name, const std::string& bytes)
    {
        const std::string path = images / name;
        WriteAll(path, bytes);
        return path;
    }

    // Decrypts with the client's private key. A failure is recorded but does not stop the test, so
    // the caller then compares whatever text was recovered.
    std::string Open(const ReceivedFile& f)
    {
        std::string plain;
        EXPECT_TRUE(DecryptEvp(client_->privatePath, f.bytes, plain)) << f.fname;
        return plain;
    }

    static TempDir* keyDir_;
    static CliKeyPair* client_;
    static CliKeyPair* stranger_;
    // A client that holds its key: it returns the key proof.
    static ClientScript Proving()
    {
        ClientScript s;
        s.proveWith = client_->privatePath;
        return s;
    }

    std::unique_ptr<SiteRows> rows;
    DbSettings settings;
    TempDir images;
    // One entry for each call of Connect; a test that connects several times leaves all of them to
    // be joined in TearDown.
    std::vector<std::thread> servers;
};
TempDir* VaultConnection::keyDir_ = nullptr;
CliKeyPair* VaultConnection::client_ = nullptr;
CliKeyPair* VaultConnection::stranger_ = nullptr;
}

// Follows a complete transfer: the order of messages, the decrypted transit list, each image with
// its folder and progress, and finally the marks in the database.
TEST_F(VaultConnection, PendingTransfersSendsTransitsAndImagesThenMarksExactlyThem)
{
    // The image sizes cover an empty file, a single byte, exact multiples of 2048 and one byte
    // more than a multiple.
    const std::string main1 = RandomBytes(0, 1), main2 = RandomBytes(2048, 2), ocr1 = RandomBytes(1, 3),
                      ocr2 = RandomBytes(4096, 4), scene1 = RandomBytes(4097, 5);
    // Status 2 means already served, so this row must stay out of the transfer. Statuses 0 and 1
    // both count as pending, which is why the next two rows use one of each.
    const int served = rows->AddTransit("VT1", "2026-03-05 08:07:06.000", "/gone/VT0.jpg", 2);
    const int a = rows->AddTransit("VTA", "2026-03-05 08:07:06.045", WriteImage("mainA.jpg", main1), 0, 0, "Città");
    const int b = rows->AddTransit("VTB", "2026-03-06 23:59:59.999", WriteImage("mainB.jpg", main2), 1);
    // Position 2 is inserted before position 1, so the expected order can only come from the
    // position. The image at position 1 is also dated a day earlier, which later decides its
    // folder.
    rows->AddImage(WriteImage("ocrA2.jpg", ocr2), "VTA", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.300", 2, 0);
    rows->AddImage(WriteImage("ocrA1.jpg", ocr1), "VTA", "2026-03-05 08:07:06.045", "2026-03-04 08:07:06.000", 1, 0);
    rows->AddImage(WriteImage("sceneB1.jpg", scene1), "VTB", "2026-03-06 23:59:59.999", "2026-03-07 00:00:00.100", 1, 1);

    auto client = Connect();
    client->Send(StartConn(client_->spki));
    const Exchange ex = RunExchange(*client, Proving());

    using M = Message;
    const std::vector<M::Kind> expectedHead = {M::Ack, M::Progress, M::Progress, M::File};
    // Stops the test if fewer than four messages came, because the next line reads up to begin() +
    // 4.
    ASSERT_GE(ex.kinds.size(), expectedHead.size());
    EXPECT_EQ(std::vector<M::Kind>(ex.kinds.begin(), ex.kinds.begin() + 4), expectedHead);
    EXPECT_EQ(ex.progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
    EXPECT_TRUE(ex.transferEnd);
    EXPECT_EQ(ex.endConns, 1);
    EXPECT_TRUE(ex.closed);
    EXPECT_EQ(ex.kinds.back(), M::EndConn);

    // One transit list and five images: two main, two OCR and one scene.
    ASSERT_EQ(ex.files.size(), 6u);
    for (const ReceivedFile& f : ex.files) EXPECT_TRUE(f.framingOk && f.complete) << f.fname << " " << f.framingError;
    EXPECT_EQ(ex.files[0].fname, "transit.hex");
    EXPECT_EQ(ex.files[0].dest, "DATABASE");
    const std::string transitFile = Open(ex.files[0]);
    EXPECT_EQ(Element(transitFile, "NUMTR"), "2");
    EXPECT_EQ(Element(transitFile, "FROM"), Element(transitFile, "TO"));   // "0000": the time of the request
    EXPECT_NE(transitFile.find("<PLATE>VTA<\\PLATE>\n<TOWN>Città<\\TOWN>"), std::string::npos);
    EXPECT_LT(transitFile.find("<PLATE>VTA"), transitFile.find("<PLATE>VTB"));
    EXPECT_NE(transitFile.find("<TRTIME>06-03-2026 23:59:59.999<\\TRTIME>"), std::string::npos);
    // The first OCR image listed must be ocrA1, the one at position 1, although it was inserted
    // last of the two.
    EXPECT_NE(transitFile.find("<NUMIMGOCR>2<\\NUMIMGOCR>\n<OCRIMG001>\n<SCENEIMG>0<\\SCENEIMG>\n<PATH>" + images / "ocrA1.jpg"),
              std::string::npos);
    EXPECT_EQ(transitFile.find("VT1"), std::string::npos);
    std::string signature;
    std::string plain;
    // Decrypts the same file again, this time to obtain the signature text as well, which must
    // carry a name starting with transit_ and the key the client presented.
    ASSERT_TRUE(DecryptEvp(client_->privatePath, ex.files[0].bytes, plain, &signature));
    EXPECT_EQ(Element(signature, "ORIGNAME").compare(0, 8, "transit_"), 0);
    EXPECT_EQ(Element(signature, "PUBKEY"), client_->spki);

    // The folder comes from the image's own date: sceneB1 was taken just after midnight, so it
    // goes under 07_03_2026 although its transit is of the 6th. Progress is the share of OCR and
    // scene images already handled, here out of three: 0, then 1 * 100 / 3 = 33, then 66. Main
    // images do not advance it.
    struct Expected {
        const char* fname;
        const std::string* bytes;
        int progress;
    } files[] = {
        {"05_03_2026\\mainA.jpg", &main1, 0},  {"04_03_2026\\ocrA1.jpg", &ocr1, 0},
        {"05_03_2026\\ocrA2.jpg", &ocr2, 33},  {"06_03_2026\\mainB.jpg", &main2, 66},
        {"07_03_2026\\sceneB1.jpg", &scene1, 66},
    };
    for (size_t i = 0; i < 5; ++i) {
        // Index 0 is the transit list, so the images start at 1.
        const ReceivedFile& f = ex.files[i + 1];
        EXPECT_EQ(f.fname, files[i].fname);
        EXPECT_EQ(f.dest, "FILE");
        EXPECT_EQ(f.progress, files[i].progress) << f.fname;
        EXPECT_EQ(Open(f), *files[i].bytes) << f.fname;
    }
    const std::map<int, int> s = rows->Syncro();
    // Both transits that were sent have moved to 2, from 0 and from 1, and the row served earlier
    // is still at 2.
    EXPECT_EQ(s.at(a), 2);
    EXPECT_EQ(s.at(b), 2);
    EXPECT_EQ(s.at(served), 2);
}

// With no date or just one, the server sends what is pending and marks it. With both dates it
// sends everything in the range, served or not, and changes no marks.
TEST_F(VaultConnection, DatesDecideWhatIsSentAndWhetherItIsMarked)
{
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> plates;
        bool marked;
    } cases[] = {
        {"0000", "0000", {"VTP1", "VTP2"}, true},
        {"01-01-2026 00:00:00", "0000", {"VTP1", "VTP2"}, true},
        {"05-03-2026 08:00:00", "05-03-2026 09:00:00", {"VTS", "VTP1"}, false},
    };
    for (const Case& c : cases) {
        // The rounds mark rows, so each one starts from fresh rows with known statuses.
        rows->Clear();
        const int s = rows->AddTransit("VTS", "2026-03-05 08:00:00.000", "/none", 2);
        // This transit lies exactly on the upper bound of the third case and must be included; the
        // next one is a second later and must not.
        const int p1 = rows->AddTransit("VTP1", "2026-03-05 09:00:00.000", "/none");
        const int p2 = rows->AddTransit("VTP2", "2026-03-05 09:00:01.000", "/none");
        auto client = Connect();
        // Presents the key in its pkcs1 form while the accepted list holds the spki form, so the
        // server has to recognise the same key in both.
        client->Send(StartConn(client_->pkcs1, c.from, c.to));
        const Exchange ex = RunExchange(*client, Proving());
        ASSERT_FALSE(ex.files.empty()) << c.from;
        const std::string file = Open(ex.files[0]);
        std::vector<std::string> plates;
        // Collects the plates in file order. The opening tag is 7 characters long, so the text
        // starts at p + 7 and its length is the position of the closing tag minus p minus 7.
        // Closing tags contain a backslash and never match the search.
        for (size_t p = file.find("<PLATE>"); p != std::string::npos; p = file.find("<PLATE>", p + 1))
            plates.push_back(file.substr(p + 7, file.find("<\\PLATE>", p) - p - 7));
        EXPECT_EQ(plates, c.plates) << c.from << " " << c.to;
        if (std::string(c.from) == "05-03-2026 08:00:00") {
            EXPECT_EQ(Element(file, "FROM"), "05-03-2026 08:00:00");
            EXPECT_EQ(Element(file, "TO"), "05-03-2026 09:00:00");
        }
        const std::map<int, int> m = rows->Syncro();
        EXPECT_EQ(m.at(s), 2);
        // In the range case this transit was sent and still has to stay at 0.
        EXPECT_EQ(m.at(p1), c.marked ? 2 : 0) << c.from;
        EXPECT_EQ(m.at(p2), c.marked ? 2 : 0) << c.from;
        // Gathers the message kinds only to make a failure of the next check readable.
        std::string kinds;
        for (Message::Kind k : ex.kinds) kinds += std::to_string(k) + " ";
        EXPECT_EQ(ex.endConns, 1) << c.from << " " << kinds;
    }
}

// The listed public key travels in clear: a peer that presents it without holding the private
// key, or a client that returns no proof, receives the transits but marks none of them; the
// client that proves its key then receives all of them and they are marked.
TEST_F(VaultConnection, OnlyAClientThatProvesItsKeyGetsTransitsMarked)
{
    std::vector<int> ids;
    for (const char* plate : {"VK1", "VK2", "VK3"}) ids.push_back(rows->AddTransit(plate, "2026-03-05 09:00:00.000", "/none"));
    ClientScript wrongProof;
    wrongProof.proveWith = stranger_->privatePath;   // cannot unwrap: a proof of nothing
    // The order of the cases matters: the two without a valid proof run first and must leave all
    // three rows pending, and the last one then finds and marks them. Put first, the proving
    // client would leave nothing for the others to receive.
    const struct {
        const char* who;
        ClientScript script;
        int syncro;
    } cases[] = {{"a peer with the public key only", wrongProof, 0},
                 {"the client without a proof", ClientScript(), 0},
                 {"the client with its proof", Proving(), 2}};
    for (const auto& c : cases) {
        auto client = Connect();
        client->Send(StartConn(client_->spki));
        const Exchange ex = RunExchange(*client, c.script);
        EXPECT_TRUE(ex.transferEnd) << c.who;
        ASSERT_FALSE(ex.files.empty()) << c.who;
        // Receiving is not tied to the proof: every round must still list all three transits.
        EXPECT_EQ(Element(Open(ex.files[0]), "NUMTR"), "3") << c.who;
        for (int id : ids) EXPECT_EQ(rows->Syncro().at(id), c.syncro) << c.who;
    }
}

// All requests go over a single connection, which shows that a refusal leaves it usable and that a
// later valid STARTCONN starts a normal transfer.
TEST_F(VaultConnection, RefusedStartsGetErrorAndTheClientMayTryAgain)
{
    const int p = rows->AddTransit("VTP", "2026-03-05 09:00:00.000", "/none");
    auto client = Connect();
    const std::string refused[] = {
        "<STARTCONN><PKEY>" + client_->spki + "<\\PKEY><FROM>0000<\\FROM><\\STARTCONN>",   // no TO
        StartConn(stranger_->spki),                                                           // not listed
        StartConn("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"),            // broken
        StartConn(""),
        "<SENDBLOCK><NUM>0<\\NUM><\\SENDBLOCK>",
        "<SENDIMAGES><POSTR>-1<\\POSTR><\\SENDIMAGES>",
        "<SENDIMAGES><POSTR>0<\\POSTR><\\SENDIMAGES>",   // before any transfer
    };
    // Waits for each error before sending the next request, so every answer can be matched to the
    // request that caused it.
    for (const std::string& r : refused) {
        client->Send(r);
        EXPECT_EQ(client->Next().kind, Message::Error) << r;
    }
    // Unlike the requests above, this one gets no answer at all before a transfer, not even an
    // error, so the test checks for silence.
    client->Send("<SENDTRANSITFILE><\\SENDTRANSITFILE>");
    EXPECT_TRUE(client->Silent(300));
    EXPECT_EQ(rows->Syncro().at(p), 0);
    // The third form of the client's key, XML, must match the listed one as well.
    client->Send(StartConn(client_->xml));
    const Exchange ex = RunExchange(*client, Proving());
    EXPECT_TRUE(ex.transferEnd);
    EXPECT_EQ(rows->Syncro().at(p), 2);
}

// The refused key leaves the connection open with no transfer behind it. The ENDCONN must then be
// answered once and the socket closed, with the pending row untouched.
TEST_F(VaultConnection, EndConnWithoutATransferClosesOnceAndMarksNothing)
{
    const int p = rows->AddTransit("VTP", "2026-03-05 09:00:00.000", "/none");
    auto client = Connect();
    client->Send(StartConn(stranger_->spki));
    EXPECT_EQ(client->Next().kind, Message::Error);
    client->Send("<ENDCONN><\\ENDCONN>");
    const Exchange ex = RunExchange(*client);
    EXPECT_EQ(ex.endConns, 1);
    EXPECT_TRUE(ex.closed);
    EXPECT_EQ(rows->Syncro().at(p), 0);
}

// The server may not wait forever for an acknowledgment, and a transfer it gives up on must leave
// its transits pending so that a later connection can send them.
TEST_F(VaultConnection, ABlockNeverAcknowledgedIsSentFiveTimesThenTheConnectionClosesUnmarked)
{
    const int p = rows->AddTransit("VTP", "2026-03-05 09:00:00.000", "/none");
    auto client = Connect();
    client->Send(StartConn(client_->spki));
    ClientScript script;
    // Holds back the acknowledgment of block 0 of the first file only; everything else is
    // acknowledged.
    script.ack = [](size_t file, int pos) { return !(file == 0 && pos == 0); };
    const Exchange ex = RunExchange(*client, script);
    // Only the transit list was begun, so no image may follow a file that was not delivered.
    ASSERT_EQ(ex.files.size(), 1u);
    EXPECT_EQ(ex.files[0].blockSends, 5);
    EXPECT_FALSE(ex.transferEnd);
    EXPECT_EQ(ex.endConns, 1);
    EXPECT_TRUE(ex.closed);
    EXPECT_EQ(rows->Syncro().at(p), 0);
}

TEST_F(VaultConnection, MissingImagesAreSkippedOrAcknowledgedInTheirPlace)
{
    const std::string ocr = RandomBytes(100, 9);
    rows->AddTransit("VTM", "2026-03-05 08:07:06.045", images / "missing-main.jpg");
    rows->AddImage(images / "missing-ocr.jpg", "VTM", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.045", 1, 0);
    rows->AddImage(WriteImage("ocr.jpg", ocr), "VTM", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.045", 2, 0);
    // The path exists but cannot be read as a file, which is a different failure from a missing
    // one.
    rows->AddImage(images.path(), "VTM", "2026-03-05 08:07:06.045", "2026-03-05 08:07:06.045", 3, 1);   // a folder
    auto client = Connect();
    client->Send(StartConn(client_->spki));
    const Exchange ex = RunExchange(*client);
    using M = Message;
    // transit file; no main image; ACK for the missing OCR image; the present one; the
    // unreadable scene "image" passed over; end.
    std::vector<M::Kind> messages;
    // Block messages are left out because their number depends on the size of the encrypted files,
    // which is not what this test is about.
    for (M::Kind k : ex.kinds)
        if (k != M::Block) messages.push_back(k);
    EXPECT_EQ(messages, (std::vector<M::Kind>{M::Ack, M::Progress, M::File, M::Ack, M::File, M::TransferEnd, M::EndConn}));
    ASSERT_EQ(ex.files.size(), 2u);
    EXPECT_EQ(ex.files[1].fname, "05_03_2026\\ocr.jpg");
    // The missing image at position 1 counts as handled, so the second of three starts at 1 * 100
    // / 3 = 33.
    EXPECT_EQ(ex.files[1].progress, 33);
    EXPECT_EQ(Open(ex.files[1]), ocr);
}

// With no OCR or scene images there is nothing to divide by, so progress falls back to transits:
// for three of them 0, 33 and 66.
TEST_F(VaultConnection, WithoutOcrOrSceneImagesProgressCountsTransits)
{
    for (int i = 0; i < 3; ++i)
        rows->AddTransit("VT" + std::to_string(i), "2026-03-05 08:07:0" + std::to_string(i) + ".000",
                         WriteImage("m" + std::to_string(i) + ".jpg", RandomBytes(10, i)));
    auto client = Connect();
    client->Send(StartConn(client_->spki));
    const Exchange ex = RunExchange(*client);
    ASSERT_EQ(ex.files.size(), 4u);
    EXPECT_EQ(ex.files[1].progress, 0);
    EXPECT_EQ(ex.files[2].progress, 33);
    EXPECT_EQ(ex.files[3].progress, 66);
}

// Marking has to go by the ids that were actually sent. A rule such as "up to the highest id sent"
// would also mark the late row, and its transit would never reach the client.
TEST_F(VaultConnection, ARowArrivingWithALowerIdDuringTheTransferStaysPending)
{
    // The ids 50 and 51 are set by hand to leave room for a lower one.
    const int a = rows->AddTransit("VTA", "2026-03-05 08:00:00.000", "/none", 0, 50);
    const int b = rows->AddTransit("VTB", "2026-03-05 08:00:01.000", "/none", 0, 51);
    auto client = Connect();
    client->Send(StartConn(client_->spki));
    int late = 0;
    ClientScript script = Proving();
    // Runs while the transit list is being delivered, so the pending rows have already been read
    // when id 10 is added.
    script.beforeAck = [&](size_t file, int pos) {
        if (file == 0 && pos == -1) late = rows->AddTransit("VTL", "2026-03-05 07:00:00.000", "/none", 0, 10);
    };
    const Exchange ex = RunExchange(*client, script);
    EXPECT_TRUE(ex.transferEnd);
    const std::map<int, int> s = rows->Syncro();
    EXPECT_EQ(s.at(a), 2);
    EXPECT_EQ(s.at(b), 2);
    // The variable is still 0 if the hook never ran. Checking it first also keeps the lookup below
    // from throwing on an unknown id.
    ASSERT_EQ(late, 10);
    EXPECT_EQ(s.at(late), 0);
}

TEST_F(VaultConnection, JunkPastTheCapAndSilentClientsAreDropped)
{
    {
        auto client = Connect();
        // Sends 71680 bytes that contain no tag, so no request can ever be cut out of the buffer
        // and it only grows.
        client->Send(std::string(70 * 1024, 'x'));
        const Exchange ex = RunExchange(*client);
        EXPECT_TRUE(ex.closed);
        // The connection is simply dropped: the client sees it close without an ENDCONN message.
        EXPECT_EQ(ex.endConns, 0);
    }
    {
        ServerOptions o = ShortWaits();
        // The client sends nothing here, so these small limits alone decide when the server gives
        // up.
        o.receiveWaitMs = 20;
        o.idleLimit = 5;
        auto client = Connect(o);
        const Exchange ex = RunExchange(*client, ClientScript(), 5000);
        EXPECT_TRUE(ex.closed);
        EXPECT_EQ(ex.endConns, 0);
    }
}

// A client that trickles bytes without completing a request is closed at the deadline of
// the whole request, and one without a complete STARTCONN at its own deadline, however
// often a byte comes.
TEST(VaultDeadlines, TricklingBytesRenewNothing)
{
    // Each case moves the other deadline out of the way. The first sets the STARTCONN limit to ten
    // minutes, far beyond the 10 s of trickling; the second raises idleLimit to 1000 so that the
    // 300 ms limit is reached first.
    struct Case {
        const char* what;
        int idleLimit, startConnLimitMs;
    } cases[] = {{"request deadline", 5, 600000}, {"STARTCONN deadline", 1000, 300}};
    for (const Case& c : cases) {
        int port = 0;
        const int listener = camtest::ListenOnLoopback(&port);
        WireClient client(port);
        const int accepted = accept(listener, nullptr, nullptr);
        close(listener);
        ServerOptions o;
        o.receiveWaitMs = 20;
        o.idleLimit = c.idleLimit;
        o.startConnLimitMs = c.startConnLimitMs;
        // The thread uses the socket and the options by reference, so it has to be joined before
        // this round ends. No database or key list is needed, because repeated "<" characters
        // never complete a request.
        std::thread server([&] { ServerRuntime(accepted, "", "", nullptr, o, nullptr).Entry(); });
        // Up to 10 s of one byte every 30 ms; the server closes long before on either deadline.
        bool closedWhileTrickling = false;
        for (int i = 0; i < 330 && !closedWhileTrickling; ++i) {
            // Without MSG_NOSIGNAL, writing to a socket the server has closed could raise SIGPIPE
            // and end the whole test program.
            if (send(client.fd(), "<", 1, MSG_NOSIGNAL) != 1) closedWhileTrickling = true;
            pollfd p{client.fd(), POLLIN, 0};
            // The wait also sets the pace of the bytes: 330 rounds of 30 ms make about 10 s.
            if (poll(&p, 1, 30) > 0) {
                char buf[64];
                // A result of 0 is an orderly close and a negative one an error such as a reset;
                // both count as closed.
                closedWhileTrickling = recv(client.fd(), buf, sizeof buf, 0) <= 0;
            }
        }
        server.join();
        EXPECT_TRUE(closedWhileTrickling) << c.what;
    }
}

// Calls SendFile directly, without a request or encryption, so the sizes on the wire are exactly
// those listed.
TEST_F(VaultConnection, FramingOfFileSizesAroundTheBlockSize)
{
    for (size_t size : {0u, 1u, 2048u, 4096u, 4097u}) {
        int port = 0;
        const int listener = camtest::ListenOnLoopback(&port);
        WireClient client(port);
        const int accepted = accept(listener, nullptr, nullptr);
        close(listener);
        const std::string bytes = RandomBytes(size, static_cast<unsigned>(size) + 11);
        // Starts at 1 so that the 0 expected below can only come from SendFile.
        int result = 1;
        std::thread server([&] {
            ServerRuntime s(accepted, "", "", nullptr, ShortWaits(), nullptr);
            result = s.SendFile(bytes, "f", "FILE", 7);
        });
        const Exchange ex = RunExchange(client);
        // The join must come before result is read, since the other thread writes it.
        server.join();
        EXPECT_EQ(result, 0) << size;
        ASSERT_EQ(ex.files.size(), 1u) << size;
        const ReceivedFile& f = ex.files[0];
        EXPECT_TRUE(f.framingOk && f.complete) << size << " " << f.framingError;
        // The announced number is the index of the last block, not the count: 4096 bytes announce
        // 2.
        EXPECT_EQ(f.numBlock, static_cast<int>(size / 2048)) << size;
        // One more block is sent than announced. For 4096 bytes that makes three, the last one
        // empty; for 4097 also three, the last one holding a single byte.
        EXPECT_EQ(f.blockSends, static_cast<int>(size / 2048) + 1) << size;   // an empty last block where due
        EXPECT_EQ(f.crc, SignedSum(bytes)) << size;
        EXPECT_EQ(f.bytes, bytes) << size;
    }
}

// The sum must not depend on whether plain char is signed on the platform, nor on how large the
// file is.
TEST(SignedByteSumTest, BytesCountAsSignedAndTheSumWraps)
{
    const unsigned char high[] = {0x80, 0xFF, 0x01};
    EXPECT_EQ(SignedByteSum(high, 3), -128 - 1 + 1);
    EXPECT_EQ(SignedByteSum(high, 0), 0);
    std::string many(20000000, '\x7F');   // 2,540,000,000 wraps past INT32_MAX
    // The expected value is computed in unsigned arithmetic, where wrapping is well defined, and
    // then converted: 2,540,000,000 - 4,294,967,296 = -1,754,967,296.
    EXPECT_EQ(SignedByteSum(reinterpret_cast<const unsigned char*>(many.data()), many.size()),
              static_cast<int>(static_cast<uint32_t>(20000000u * 127u)));
}
