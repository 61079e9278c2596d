// The remote mirror between two private clusters, the site on 127.0.0.2 and the remote on
// 127.0.0.3: the remote goes away mid-copy, the site during the marks; once both are back
// every transit is on the remote once, with its alarm, and gone from the site.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "MirrorTestSupport.h"
#include "OutageCluster.h"

namespace {

using remotemirror::DBThread;
using synctest::SiteDb;

// Must stay well above 300, so that stopping the remote after 300 copies still falls in the middle
// of the copying.
constexpr int kPending = 2000;

// Runs two passes. In the first the remote stops during the copying and the site stops and returns
// during the marking; the second, with both servers up, has to finish the rest without doubling
// what already arrived.
TEST(MirrorOutage, EachTransitReachesTheRemoteOnceWithItsAlarm)
{
    DORV_REQUIRE_TEST_DB();
    OutageCluster siteCluster("127.0.0.2");
    OutageCluster remoteCluster("127.0.0.3");
    ASSERT_TRUE(siteCluster.started() && remoteCluster.started());
    synctest::ProgramFolder dir(false);
    int alarms = 0;
    {
        // Lives only in this block, so the connection is closed before the site cluster is
        // stopped.
        SiteDb site(mirrortest::SiteDbName(), siteCluster.address());
        ASSERT_TRUE(site.ok());
        // Plates M1 to M2000 lie one second apart, so plate and time identify a row. Every third
        // has Alarm 2, which makes 666 alarms, and the empty ImageFile means no picture is copied.
        ASSERT_TRUE(site.Exec(
            "INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, "
            "RadarTime, RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note) "
            "SELECT -1, 'M' || g, '', 'GATE 1', 3, timestamp '2014-03-01 00:00:00' + g * interval '1 second', "
            "CASE WHEN g % 3 = 0 THEN 2 ELSE 0 END, timestamp '2014-03-01 00:00:00' + g * interval '1 second', "
            "0, 0, 0, '127.0.0.1', 0, ' ' FROM generate_series(1, ?) g",
            {SqlParam::Int(kPending)}));
        alarms = site.Count("SELECT COUNT(*) FROM Transits WHERE Alarm > 0");
    }

    DBThread w(mirrortest::Config(dir.path(), siteCluster.address(), remoteCluster.address()));
    std::promise<void> fewHundred;
    // The counts start again in the second pass, so each step could match twice. The flags limit
    // each action to one time; a second set_value on the promise would throw.
    bool signalled = false, stopped = false, restarted = false;
    w.SetStepHook([&](const std::string& step, int n) {
        if (step == "copied" && n == 300 && !signalled) {
            signalled = true;
            fewHundred.set_value();
        }
        // The site goes away during the marks and comes back while the worker retries.
        if (step == "marked" && n == 100 && !stopped) {
            // The hook runs on the pass's own thread, so the site is down before the next mark is
            // tried.
            stopped = true;
            EXPECT_TRUE(siteCluster.StopImmediately());
        }
        if (step == "mark retry" && n == 3 && !restarted) {
            // The hook comes before the reconnect of the same round, so the third retry is the
            // first to find the site running again.
            restarted = true;
            EXPECT_TRUE(siteCluster.Start());
        }
    });
    testing::internal::CaptureStderr();
    // Needs its own thread, because this one has to stop the remote while the copying goes on.
    std::thread pass([&] { w.TransitPass(); });
    fewHundred.get_future().wait();
    // EXPECT and not ASSERT: an early return here would destroy a thread that is still joinable,
    // which terminates the program.
    EXPECT_TRUE(remoteCluster.StopImmediately());
    pass.join();
    EXPECT_TRUE(restarted);

    ASSERT_TRUE(remoteCluster.Start());
    w.TransitPass();
    testing::internal::GetCapturedStderr();

    SiteDb site(mirrortest::SiteDbName(), siteCluster.address());
    SiteDb remote(mirrortest::RemoteDbName(), remoteCluster.address());
    ASSERT_TRUE(site.ok() && remote.ok());
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM Transits"), kPending);
    // Grouping by place, lane, plate and time finds a transit that was sent again after the
    // outage.
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM (SELECT PlateOCR FROM Transits GROUP BY TransitPlace, TransitLane, "
                           "PlateOCR, TransitTime HAVING COUNT(*) > 1) d"),
              0);
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM Alarms"), alarms);
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM (SELECT Plate FROM Alarms GROUP BY Plate HAVING COUNT(*) > 1) d"), 0);
    // With the equal count and the single alarm per plate checked above, this gives each alarmed
    // transit exactly one alarm of its own type.
    EXPECT_EQ(remote.Count("SELECT COUNT(*) FROM Transits t WHERE t.Alarm > 0 AND NOT EXISTS (SELECT 1 FROM Alarms a "
                           "WHERE a.Plate = t.PlateOCR AND a.Type = t.Alarm)"),
              0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM Transits"), 0);
}

} // namespace
