// The project package and the runtime link against a fake runtime on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/init.h>

#include "MessageIds.h"
#include "OpenSslCli.h"
#include "ProjectFile.h"
#include "ProjectPackage.h"
#include "RecordCodec.h"
#include "SettingsSecrets.h"
#include "SlowFirstReading.h"
#include "RuntimeLink.h"
#include "platform/Paths.h"
#include "platform/SecretBox.h"
#include "platform/Tick.h"

using namespace vaulttest;

namespace {
// The kernel ids of this process's threads.
std::set<std::string> Tasks()
{
    std::set<std::string> out;
    std::error_code ec;
    // The error_code forms keep a failed listing from throwing. The loop then ends and the names
    // found so far are returned.
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        out.insert(it->path().filename().string());
    return out;
}

// The data files of a project folder beside its .dpj file. The upload test fills the folder from
// this list.
const char* const kFiles[] = {"boards.dat", "cameras.dat", "integrators.dat", "lanes.dat", "processors.dat",
                              "triggers.dat"};

// Builds a package with the project block first and the six data blocks after it. The one-letter
// defaults differ, so a test can tell which block ended up in which file.
std::string Pack(const std::string& project, const std::string& boards = "B", const std::string& cameras = "C",
                 const std::string& integrators = "I", const std::string& lanes = "L",
                 const std::string& processors = "P", const std::string& triggers = "T")
{
    return "<FILEPROJECT>" + project + "<\\FILEPROJECT><FILEBOARDS>" + boards + "<\\FILEBOARDS><FILECAMERAS>" +
           cameras + "<\\FILECAMERAS><FILEINTEGRATORS>" + integrators + "<\\FILEINTEGRATORS><FILELANES>" + lanes +
           "<\\FILELANES><FILEPROCESSORS>" + processors + "<\\FILEPROCESSORS><FILETRIGGERS>" + triggers +
           "<\\FILETRIGGERS>";
}

// A runtime that takes one connection, reads the request and then does what the test says.
class FakeRuntime {
public:
    using Script = std::function<void(int fd, const std::string& request)>;
    // requestBytes: how much to read before the script runs (0: until a whole package).
    FakeRuntime(size_t requestBytes, Script script)
    {
        // The socket is bound to port 0 of the loopback address, so the kernel picks a free port
        // and getsockname reads it back. If a step fails, no thread starts and port() stays 0.
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_, 4) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        port_ = ntohs(sa.sin_port);
        // Serves a single connection: accept, read the request, publish it, run the script, close.
        // The script is captured by value, since the constructor's parameter is gone by the time
        // the thread uses it.
        thread_ = std::thread([this, requestBytes, script] {
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            std::string request;
            PackageScanner scanner;
            char buf[65536];
            // A fixed request is counted in bytes: "<DOWNLOAD>DWN<\DOWNLOAD>" is 10 + 3 + 11 = 24
            // and "<REQREBOOT><\REQREBOOT>" is 11 + 12 = 23. An upload has no length known
            // beforehand, so there the scanner decides.
            while (requestBytes == 0 ? !scanner.Complete() : request.size() < requestBytes) {
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                // When the peer closes or the receive fails, the script still runs with what has
                // come so far.
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
                // The scanner gets the whole request from its start again, not just the new piece,
                // because a marker may be split over two receives and append may move the buffer.
                scanner.Scan(request.data(), request.size());
            }
            received = request;
            script(fd, request);
            close(fd);
        });
    }
    ~FakeRuntime()
    {
        // On Linux the shutdown wakes a thread still blocked in accept, which then returns without
        // a connection. The close waits for the join, so the descriptor number cannot be reused
        // while the thread still works with it.
        if (listen_ >= 0) shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) close(listen_);
    }
    int port() const { return port_; }
    // Waits until the script has ended and the connection is closed. The joinable test lets the
    // destructor run afterwards without joining twice.
    void Join()
    {
        if (thread_.joinable()) thread_.join();
    }
    // Written by the server thread without a lock, so a test reads it only after Join().
    std::string received;

private:
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// send may take just part of a large answer, hence the loop. MSG_NOSIGNAL turns a write to a
// connection the link has already closed into an error return, where SIGPIPE would end the test
// program.
void Send(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The bytes are copied into the script because the argument is often a temporary that is gone
// before the server thread runs.
FakeRuntime::Script Answer(const std::string& bytes)
{
    return [bytes](int fd, const std::string&) { Send(fd, bytes); };
}

// A port nothing listens on: bound, never listening.
class ClosedPort {
public:
    // Keeps the port bound for the object's lifetime, so no other program can be given it. Without
    // a listen call a connection to it is refused.
    ClosedPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~ClosedPort() { close(fd_); }
    int port = 0;

private:
    int fd_ = -1;
};
}

TEST(ProjectPackageTest, FindBytesLooksOnlyWithinTheLength)
{
    // The first marker fills positions 2 to 4, so a length of 7 holds it and a length of 4 cuts
    // off its last character. The second starts at 8, behind the zero byte at 7, which a search by
    // C string functions would not pass.
    const char buffer[] = "ab<X>cd\0<Y>";
    EXPECT_EQ(FindBytes(buffer, "<X>", 7), 2);
    EXPECT_EQ(FindBytes(buffer, "<X>", 4), -1);
    EXPECT_EQ(FindBytes(buffer, "<Y>", sizeof buffer - 1), 8) << "past a zero byte";
    // An empty marker counts as not found, although it would fit at position 0.
    EXPECT_EQ(FindBytes(buffer, "", 7), -1);
}

// Gives the same bytes to the reader that writes files and to the scanner that only looks for the
// end. Both must agree, otherwise a receiver would stop at a package that cannot be unpacked or
// wait on after a good one.
TEST(ProjectPackageTest, BlocksInAnyOrderWithTrailingBytesButNeverAClosingMarkerFirst)
{
    // The good rows are the plain package, one with trailing text and one with the triggers block
    // moved to the front. The bad rows have a cut last marker, a closing lanes marker ahead of the
    // opening one, and no project block.
    struct Case {
        std::string bytes;
        int result;
    } cases[] = {
        {Pack("prj"), 1},
        {Pack("prj") + "trailing <FILELANES>junk", 1},
        {"<FILETRIGGERS>T<\\FILETRIGGERS>" + Pack("prj").substr(0, Pack("prj").find("<FILETRIGGERS>")), 1},
        {Pack("prj").substr(0, Pack("prj").size() - 3), 0},
        {"<\\FILELANES>" + Pack("prj", "B", "C", "I", ""), 0},
        {Pack("prj").substr(Pack("prj").find("<FILEBOARDS>")), 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        // A new folder for each row, so that a file written by an earlier row cannot satisfy or
        // spoil the checks.
        TempDir dir;
        EXPECT_EQ(ProjectPackageReader(c.bytes.data(), c.bytes.size(), dir.path()), c.result);
        PackageScanner scanner;
        scanner.Scan(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(scanner.Complete(), c.result == 1);
        if (c.result == 1) {
            EXPECT_EQ(ReadAll(dir / "default.dpj"), "prj");
            EXPECT_EQ(ReadAll(dir / "triggers.dat"), "T");
            EXPECT_EQ(ReadAll(dir / "boards.dat"), "B");
        } else {
            // This holds for the cut package as well, whose project block is complete: the blocks
            // are checked before the project file is written.
            EXPECT_FALSE(FileExists(dir / "default.dpj"));
        }
    }
}

// Feeds growing prefixes of one package, as a receiver does. The package is 208 bytes long, so
// pieces of 7 make 30 steps with the last one capped from 210 to 208, while a piece of 1000 brings
// everything at once.
TEST(ProjectPackageTest, ScannerFindsMarkersSplitAcrossPieces)
{
    const std::string bytes = Pack("prj");
    for (size_t piece : {1u, 3u, 7u, 1000u}) {
        PackageScanner scanner;
        for (size_t n = piece; ; n += piece) {
            scanner.Scan(bytes.data(), std::min(n, bytes.size()));
            if (n >= bytes.size()) break;
            // The package ends with its last closing marker, so no shorter prefix may count as
            // complete.
            EXPECT_FALSE(scanner.Complete()) << n;
        }
        EXPECT_TRUE(scanner.Complete()) << piece;
    }
}

// Stores a project whose passwords are protected with the local key and expects the package to
// carry them readable, since another machine does not have that key. The expected bytes are put
// together by hand and compared whole.
TEST(ProjectPackageTest, BuiltFromTheProjectFolderWithThePasswordPlain)
{
    TempDir keys, folder;
    const SecretBox box(keys.path());
    ProjectFileFields f;
    f.site.dbPassword = "db-pass";
    f.site.placeName = "gate";
    ASSERT_TRUE(SaveProjectFile(folder / "north.dpj", box, f));
    // The length is given because the text holds a zero byte (4 + 1 + 5 = 10). Without it the
    // string would end after "lane".
    WriteAll(folder / "lanes.dat", std::string("lane\0bytes", 10));
    WriteAll(folder / "boards.dat", "boards");
    // A camera whose settings hold a password protected with this machine's key.
    const wxString typed = "<RETURN>\n<PARAMETER>\n<NAME>Password<\\NAME>\n<TYPE>PASSWORD<\\TYPE>\n"
                           "<VALUE>cam-pass<\\VALUE>\n<\\PARAMETER>\n<\\RETURN>\n";
    StoredRecord<Camera> cam;
    cam.record.name = "Gate";
    cam.type = "MJPEG";
    cam.record.bitrate = 64000;   // a value a loader keeps, so that the bytes compare
    // The file on disk gets the protected form of the settings.
    ASSERT_TRUE(ProtectSettingsPasswords(typed, box, cam.record.settings));
    WriteAll(folder / "cameras.dat", EncodeCameras({cam}));
    // The same record with the typed text encodes to what the package must hold, so the builder
    // has to reveal the password inside the camera record and not copy the file as it is.
    cam.record.settings = typed;
    const std::string plainCameras = EncodeCameras({cam});

    const std::string package = BuildProjectPackage(folder.path(), "north", box);
    const std::string project = ProjectFileForRuntime(folder / "north.dpj", box);
    // The integrators, processors and triggers files were never written: a missing file becomes an
    // empty block and does not stop the build.
    EXPECT_EQ(package, Pack(project, "boards", plainCameras, "", std::string("lane\0bytes", 10), "", ""));
    EXPECT_NE(project.find("<PLACEDBPASSWORD>db-pass<"), std::string::npos);
}

TEST(ProjectPackageTest, AReceivedProjectReplacesTheFolderWholeOrNotAtAll)
{
    TempDir program;
    const std::string target = program / "TempPrj";
    ASSERT_TRUE(MakeDirs(target));
    WriteAll(target + "/lanes.dat", "old lanes");
    WriteAll(target + "/templates.xml", "kept templates");
    WriteAll(target + "/stale.dat", "stale");

    // Forty bytes hold the whole project block (13 + 3 + 14 = 30) and 10 of the 12 bytes of the
    // next opening marker. A receiver that wrote blocks as they came would already have changed
    // the folder.
    const std::string incomplete = Pack("new").substr(0, 40);
    EXPECT_FALSE(ReceiveProjectPackage(incomplete.data(), incomplete.size(), target));
    EXPECT_EQ(ReadAll(target + "/lanes.dat"), "old lanes");

    const std::string whole = Pack("new", "B2", "C2", "I2", "L2", "P2", "T2");
    ASSERT_TRUE(ReceiveProjectPackage(whole.data(), whole.size(), target));
    EXPECT_EQ(ReadAll(target + "/lanes.dat"), "L2");
    EXPECT_EQ(ReadAll(target + "/default.dpj"), "new");
    // The package has no block for the templates, so they are carried over from the old folder,
    // while the stale data file goes.
    EXPECT_EQ(ReadAll(target + "/templates.xml"), "kept templates");
    EXPECT_FALSE(FileExists(target + "/stale.dat"));
    // Nothing is left beside the folder.
    EXPECT_EQ(TempDir::Run({"/bin/sh", "-c", "test $(ls -A \"$0\" | wc -l) -eq 1", program.path()}), 0);

    // A program folder that cannot be written: the download fails, the folder stays.
    chmod(program.path().c_str(), 0555);
    const std::string other = Pack("other");
    // The permission bits do not hold back root, for whom the folder stays writable. The refusal
    // is therefore checked only where the write is really denied.
    if (access(program.path().c_str(), W_OK) != 0) {
        EXPECT_FALSE(ReceiveProjectPackage(other.data(), other.size(), target));
        EXPECT_EQ(ReadAll(target + "/default.dpj"), "new");
    }
    // Gives the write permission back, without which the entries of the folder could not be
    // removed.
    chmod(program.path().c_str(), 0755);
}

class RuntimeLinkTest : public ::testing::Test {
protected:
    // A job against the loopback address with its folders inside the fixture. The receive folder
    // is only named here: a test that needs earlier content makes it first.
    RuntimeLinkJob Job(int mode, int port)
    {
        RuntimeLinkJob job;
        job.mode = mode;
        job.address = "127.0.0.1";
        job.port = port;
        job.keyFolder = keys.path();
        job.receiveFolder = program / "TempPrj";
        job.projectFolder = project.path();
        job.projectName = "north";
        return job;
    }
    // gtest builds a new fixture for each test, so keys, received files and project files do not
    // carry over from one test to the next.
    TempDir keys, program, project;
};

TEST_F(RuntimeLinkTest, DownloadRoundTripAndUploadOfTheSameProject)
{
    const std::string package = Pack("<PLACENAME>gate<\\PLACENAME>", "B", "C", "I", "L", "P", "T");
    FakeRuntime runtime(24, Answer(package));
    ASSERT_TRUE(RunRuntimeLink(Job(kRuntimeDownload, runtime.port())));
    // The received request may be read only after this.
    runtime.Join();
    EXPECT_EQ(runtime.received, "<DOWNLOAD>DWN<\\DOWNLOAD>");
    EXPECT_EQ(ReadAll(program / "TempPrj/default.dpj"), "<PLACENAME>gate<\\PLACENAME>");
    EXPECT_EQ(ReadAll(program / "TempPrj/cameras.dat"), "C");

    for (const char* f : kFiles) WriteAll(project / f, std::string("content of ") + f);
    ProjectFileFields fields;
    fields.site.dbPassword = "pw";
    ASSERT_TRUE(SaveProjectFile(project / "north.dpj", SecretBox(keys.path()), fields));
    // The 0 makes the fake runtime read until the package is complete before it answers.
    FakeRuntime uploadTo(0, Answer("stored <OK>"));
    EXPECT_TRUE(RunRuntimeLink(Job(kRuntimeUpload, uploadTo.port())));
    uploadTo.Join();
    // Building again from the unchanged folder gives the bytes the link must have sent.
    EXPECT_EQ(uploadTo.received, BuildProjectPackage(project.path(), "north", SecretBox(keys.path())));
    EXPECT_NE(uploadTo.received.find("<PLACEDBPASSWORD>pw<"), std::string::npos);
}

// The upload counts as done when <OK> stands anywhere in the answer, here also behind other text.
// An empty answer means that the runtime closed without a word, which counts as a failure for both
// modes.
TEST_F(RuntimeLinkTest, AnswersOfUploadAndReboot)
{
    struct Case {
        int mode;
        size_t requestBytes;
        std::string answer;
        bool done;
    } cases[] = {
        {kRuntimeUpload, 0, "<OK>", true},
        {kRuntimeUpload, 0, "text first, then <OK>", true},
        {kRuntimeUpload, 0, "<ERR>", false},
        {kRuntimeUpload, 0, "", false},
        {kRuntimeReboot, 23, "<OK>", true},
        {kRuntimeReboot, 23, "<NO>", false},
        {kRuntimeReboot, 23, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.answer);
        FakeRuntime runtime(c.requestBytes, Answer(c.answer));
        EXPECT_EQ(RunRuntimeLink(Job(c.mode, runtime.port())), c.done);
        runtime.Join();
        if (c.mode == kRuntimeReboot) {
            EXPECT_EQ(runtime.received, "<REQREBOOT><\\REQREBOOT>");
        }
    }
}

// Checks both sides of the limit: 999999 bytes are taken and 1000000 are refused. The markers
// alone are 199 bytes, so the camera block is filled with 999800 characters in the first round and
// 999801 in the second.
TEST_F(RuntimeLinkTest, PackageSizeLimit)
{
    const std::string empty = Pack("", "", "", "", "", "", "");
    for (size_t total : {size_t(999999), size_t(1000000)}) {
        SCOPED_TRACE(total);
        const std::string package = Pack("", "", std::string(total - empty.size(), 'c'), "", "", "", "");
        ASSERT_EQ(package.size(), total);
        FakeRuntime runtime(24, Answer(package));
        // There is no Join here because the request is not looked at. The destructor waits for the
        // server thread.
        EXPECT_EQ(RunRuntimeLink(Job(kRuntimeDownload, runtime.port())), total < 1000000);
    }
}

TEST_F(RuntimeLinkTest, DownloadsThatFailLeaveTheReceivedFolderAlone)
{
    ASSERT_TRUE(MakeDirs(program / "TempPrj"));
    // This text is the witness: it must still be there after the three failed downloads.
    WriteAll(program / "TempPrj/lanes.dat", "before");
    const std::string package = Pack("p");
    // Half a package, then the runtime hangs up.
    {
        // The fake runtime closes the connection as soon as its script returns, which is the
        // hang-up.
        FakeRuntime runtime(24, Answer(package.substr(0, package.size() / 2)));
        EXPECT_FALSE(RunRuntimeLink(Job(kRuntimeDownload, runtime.port())));
    }
    // Half a package, then silence longer than a receive waits.
    {
        // Keeps the script waiting, and with it the connection open, until the link has given up
        // by itself.
        std::promise<void> release;
        // A std::function must be copyable and a plain future is not, so the script captures a
        // shared one.
        auto released = release.get_future().share();
        FakeRuntime runtime(24, [&, released](int fd, const std::string&) {
            Send(fd, package.substr(0, 50));
            released.wait();
        });
        EXPECT_FALSE(RunRuntimeLink(Job(kRuntimeDownload, runtime.port())));
        // Must come before the end of the block, where the destructor of the fake runtime joins a
        // thread that would otherwise wait forever.
        release.set_value();
    }
    // The rest arrives only after ten seconds of the link's clock (counted from the request,
    // which the runtime may answer before the link is back from sending it).
    {
        SlowFirstReading<ManualClock> clock(5000);
        std::promise<void> firstSent, clockMoved;
        auto moved = clockMoved.get_future().share();
        FakeRuntime runtime(24, [&, moved](int fd, const std::string&) {
            Send(fd, package.substr(0, 50));
            firstSent.set_value();
            moved.wait();
            Send(fd, package.substr(50));
        });
        RuntimeLinkJob job = Job(kRuntimeDownload, runtime.port());
        job.clock = &clock;
        // The link runs on a thread of its own because this one has to move the clock in the
        // middle of the transfer.
        auto result = std::async(std::launch::async, [&] { return RunRuntimeLink(job); });
        // The order of these three steps decides the case: the first half is sent, then the clock
        // moves, and only then is the rest let go. The rest can therefore never arrive before the
        // ten seconds have passed.
        firstSent.get_future().wait();
        clock.Advance(10000);
        clockMoved.set_value();
        EXPECT_FALSE(result.get());
    }
    EXPECT_EQ(ReadAll(program / "TempPrj/lanes.dat"), "before");

    // Just under ten seconds is still in time.
    {
        ManualClock clock(5000);
        std::promise<void> firstSent, clockMoved;
        auto moved = clockMoved.get_future().share();
        FakeRuntime runtime(24, [&, moved](int fd, const std::string&) {
            Send(fd, package.substr(0, 50));
            firstSent.set_value();
            moved.wait();
            Send(fd, package.substr(50));
        });
        RuntimeLinkJob job = Job(kRuntimeDownload, runtime.port());
        job.clock = &clock;
        auto result = std::async(std::launch::async, [&] { return RunRuntimeLink(job); });
        firstSent.get_future().wait();
        // One millisecond less than in the failing case, so the two together fix the limit: 9999
        // is in time and 10000 is too late.
        clock.Advance(9999);
        clockMoved.set_value();
        EXPECT_TRUE(result.get());
    }
}

TEST_F(RuntimeLinkTest, AddressesThatAreNotDottedOrNotListening)
{
    ClosedPort closed;
    // A host name, five numbers, an empty text and a trailing space: none of them is a plain
    // dotted address, and the link must not look names up or trim them.
    for (const char* address : {"localhost", "127.0.0.1.5", "", "127.0.0.1 "}) {
        RuntimeLinkJob job = Job(kRuntimeReboot, closed.port);
        job.address = address;
        EXPECT_FALSE(RunRuntimeLink(job)) << address;
    }
    EXPECT_FALSE(RunRuntimeLink(Job(kRuntimeDownload, closed.port)));
}

TEST_F(RuntimeLinkTest, TheTransferThreadReportsItsModeToItsOwner)
{
    // Starts the toolkit without an application object. It is declared first so that it is
    // destroyed last, after the sink and the fake runtime.
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    struct Sink : wxEvtHandler {
        std::promise<std::pair<int, int>> got;
        // Turns the event into a value the test can wait for. A promise takes one value, so a
        // second report would throw.
        Sink() { Bind(DORV_EVT_MESSAGE, [this](wxThreadEvent& e) { got.set_value({e.GetId(), e.GetInt()}); }); }
        // The transfer thread adds to the list of pending events while this thread looks at it, so
        // the look is made under the handler's own lock.
        bool Queued()
        {
            wxCriticalSectionLocker lock(m_pendingEventsLock);
            return m_pendingEvents && !m_pendingEvents->IsEmpty();
        }
    } sink;
    // Taken before the launch, so the future exists when the report arrives.
    auto reported = sink.got.get_future();
    FakeRuntime runtime(23, Answer("<OK>"));
    // The thread of the fake runtime is running by now and so is part of this set. What shows up
    // later and is missing here belongs to the transfer.
    const std::set<std::string> before = Tasks();
    ASSERT_TRUE(StartThread::Launch(&sink, Job(kRuntimeReboot, runtime.port())));
    std::set<std::string> started;
    for (const std::string& task : Tasks())
        if (before.count(task) == 0) started.insert(task);
    // Processing an empty queue is a toolkit assertion, which a console test waits on forever.
    while (reported.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        if (sink.Queued()) sink.ProcessPendingEvents();
    // The event's id says that a link has finished and its integer says in which mode.
    EXPECT_EQ(reported.get(), std::make_pair(static_cast<int>(ID_RUNTIME_LINK_DONE), static_cast<int>(kRuntimeReboot)));
    // The transfer thread still deletes itself after its report, through the toolkit's thread
    // bookkeeping, which the end of this case shuts down: it must be gone first.
    for (const std::string& task : started)
        while (access(("/proc/self/task/" + task).c_str(), F_OK) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // ThreadSanitizer cannot see a detached thread end. A thread that is waited for, and that
    // passes the same bookkeeping after the transfer thread, hands that order on to this thread
    // before the process's exit destroys the bookkeeping's lock.
    struct Joined : wxThread {
        Joined() : wxThread(wxTHREAD_JOINABLE) {}
        ExitCode Entry() override { return nullptr; }
    } after;
    // Run starts the thread and Wait joins it, which gives the ordering described above.
    ASSERT_EQ(after.Run(), wxTHREAD_NO_ERROR);
    after.Wait();
}
