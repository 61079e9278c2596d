// The uplink against a site server that goes away mid-batch (a private cluster on
// 127.0.0.2, stopped as if it crashed): every journal row reaches the server once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "OutageCluster.h"
#include "UplinkTestSupport.h"

namespace {

using localuplink::DBThread;
using synctest::JournalCount;
using synctest::ProgramFolder;
using synctest::SiteDb;

constexpr int kPending = 3000;

class UplinkOutage : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        ASSERT_TRUE(cluster.started()) << "the outage cluster did not start";
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        j.execDML("BEGIN");
        for (int i = 0; i < kPending; ++i)
            synctest::AddJournalTransit(j, "OUT" + std::to_string(i), uplinktest::StampIn(-1.0 - i / 3600.0));
        j.execDML("COMMIT");
    }

    OutageCluster cluster{"127.0.0.2"};
    ProgramFolder dir;
};

// The site server is stopped once a few hundred transits arrived (while the batch goes
// on); with the parameter, the journal is also write-locked while the marks are written.
// After the restart the next cycle leaves every row on the server once, all SYNCRO 1.
TEST_P(UplinkOutage, EveryJournalRowArrivesOnce)
{
    const bool lockMarks = GetParam();
    DBThread w(uplinktest::Config(dir.path(), synctest::Server(cluster.address())));
    std::promise<void> fewHundred;
    bool signalled = false, lockedOnce = false;
    std::unique_ptr<CppSQLite3DB> lock;
    w.SetStepHook([&](const std::string& step, int n) {
        if (step == "uploaded" && n == 300 && !signalled) {
            signalled = true;
            fewHundred.set_value();
        }
        if (step == "marking" && lockMarks && !lock && !lockedOnce) {
            lockedOnce = true;
            lock = std::make_unique<CppSQLite3DB>();
            lock->open(dir.Journal(), false);
            lock->execDML("BEGIN EXCLUSIVE");
        }
    });
    testing::internal::CaptureStderr();
    std::thread cycle([&] { w.RunCycle(); });
    fewHundred.get_future().wait();
    EXPECT_TRUE(cluster.StopImmediately());
    cycle.join();
    if (lockMarks) {
        ASSERT_TRUE(lock);
        lock->execDML("ROLLBACK");
        lock.reset();
    }
    const int markedFirst = JournalCount(dir.Journal(), "SYNCRO=1");
    if (lockMarks)
        EXPECT_EQ(markedFirst, 0);
    else
        EXPECT_GE(markedFirst, 300);
    EXPECT_LT(markedFirst, kPending);

    ASSERT_TRUE(cluster.Start());
    w.RunCycle();
    testing::internal::GetCapturedStderr();

    SiteDb db(uplinktest::UplinkDbName(), cluster.address());
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM Transits"), kPending);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM (SELECT PlateOCR FROM Transits GROUP BY TransitPlace, TransitLane, "
                       "PlateOCR, TransitTime HAVING COUNT(*) > 1) d"),
              0);
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=0"), 0);
    EXPECT_EQ(JournalCount(dir.Journal()), kPending);
}

INSTANTIATE_TEST_SUITE_P(Marks, UplinkOutage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("JournalLockedDuringTheMarks")
                                            : std::string("JournalFree");
                         });

// A site whose server hangs (its processes stopped: connections are taken, nothing answers)
// is killed while reads keep coming. Every read handed to the store is on disk but at most
// the one in hand, and after the restart one uplink cycle puts each on the server once.
TEST(StoreCrash, HungServerThenKillLosesAtMostTheTransitInHand)
{
    DORV_REQUIRE_TEST_DB();
    OutageCluster cluster("127.0.0.2");
    ASSERT_TRUE(cluster.started());
    ProgramFolder dir;
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string db = uplinktest::UplinkDbName(), user = TestEnv("DORV_TEST_DB_USER"),
                      password = TestEnv("DORV_TEST_DB_PASSWORD");
    std::vector<std::string> args = {DORV_STORE_FEEDER, dir.path(), "127.0.0.2", db, user, password, "3"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t feeder = 0;
    ASSERT_EQ(posix_spawn(&feeder, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // However the case ends, the feeder does not outlive it.
    struct Reaper {
        pid_t& pid;
        ~Reaper()
        {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    } reaper{feeder};

    // The plates handed over, read as the feeder prints them.
    std::vector<std::string> handed;
    std::string partial;
    auto readFor = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] != '\n') {
                    partial += buf[i];
                } else {
                    handed.push_back(partial);
                    partial.clear();
                }
            }
        }
    };
    // The store works normally first: a few transits reach the server directly.
    {
        SiteDb server(db, cluster.address());
        ASSERT_TRUE(server.ok());
        const char* sent = "SELECT COUNT(*) FROM Transits WHERE PlateOCR LIKE 'KIL%'";
        for (int wait = 0; wait < 300 && server.Count(sent) < 3; ++wait) readFor(std::chrono::milliseconds(100));
        ASSERT_GE(server.Count(sent), 3);
    }
    ASSERT_TRUE(cluster.Freeze());
    readFor(std::chrono::seconds(3));
    kill(feeder, SIGKILL);
    int status = 0;
    waitpid(feeder, &status, 0);
    feeder = 0;
    readFor(std::chrono::milliseconds(200));
    close(out[0]);
    ASSERT_TRUE(cluster.Thaw());

    std::set<std::string> journalled;
    {
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        for (CppSQLite3Query q = j.execQuery("SELECT PLATE FROM TRANSITS"); !q.eof(); q.nextRow())
            journalled.insert(q.getStringField(0));
    }
    std::vector<std::string> lost;
    for (const std::string& p : handed)
        if (!journalled.count(p)) lost.push_back(p);
    printf("%zu of %zu reads handed to the store not on disk after the kill\n", lost.size(), handed.size());
    EXPECT_GE(handed.size(), 15u);
    EXPECT_LE(lost.size(), 1u) << lost.size() << " of " << handed.size() << " lost, first " << lost.front();
    if (lost.size() == 1) {
        EXPECT_EQ(lost.front(), handed.back()) << "only the read in hand";
    }

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    DBThread w(uplinktest::Config(dir.path(), synctest::Server(cluster.address())));
    w.RunCycle();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    SiteDb after(db, cluster.address());
    ASSERT_TRUE(after.ok());
    for (const std::string& p : journalled)
        EXPECT_EQ(after.Count("SELECT COUNT(*) FROM Transits WHERE PlateOCR = ?", {SqlParam::Text(p)}), 1) << p;
    EXPECT_EQ(JournalCount(dir.Journal(), "SYNCRO=0"), 0);
}

} // namespace
