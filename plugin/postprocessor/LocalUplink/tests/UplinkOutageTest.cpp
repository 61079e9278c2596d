// The uplink against a site server that goes away mid-batch (a private cluster on
// 127.0.0.2, stopped as if it crashed): every journal row reaches the server once.
#include <gtest/gtest.h>

#include <future>
#include <memory>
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

} // namespace
