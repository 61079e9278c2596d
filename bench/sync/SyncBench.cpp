// The synchronisation processors' figures against the test databases:
//   scripts/test-services.sh -- build/bench-bin/sync_bench uplink [transits]
//   scripts/test-services.sh -- build/bench-bin/sync_bench mirror [transits]
// uplink: one LocalUplink cycle over that many pending journal rows (read, duplicate check
// and insert of each, the marks); mirror: one RemoteMirror transit pass over that many
// pending site transits (a third with alarms) to the remote database.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MirrorTestSupport.h"
#include "UplinkTestSupport.h"

namespace {

using Steady = std::chrono::steady_clock;
double Seconds(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Returns the process exit status, so the run also serves as a check that every row arrived.
int Uplink(int n)
{
    synctest::SiteDb db(uplinktest::UplinkDbName());
    // The comma operator prints the message and then yields 1 as the return value.
    if (!db.ok()) return std::fprintf(stderr, "no test database: run under scripts/test-services.sh\n"), 1;
    // Rows left from an earlier run would be included in the count at the end and could meet the
    // duplicate check.
    db.Clear();
    synctest::ProgramFolder dir;
    {
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        j.execDML("BEGIN");
        // Plates run B0, B1 and so on, and each row's offset is 1/3600 below the one before, so no
        // row repeats another's plate.
        for (int i = 0; i < n; ++i)
            synctest::AddJournalTransit(j, "B" + std::to_string(i), uplinktest::StampIn(-1.0 - i / 3600.0));
        j.execDML("COMMIT");
    }
    localuplink::DBThread w(uplinktest::Config(dir.path()));
    Steady::time_point marking;
    // UploadTransits does both the inserts and the marks in one call, so the hook is the only way
    // to see where one ends and the other begins. It writes to a local by reference, which must
    // outlive the worker's calls.
    w.SetStepHook([&](const std::string& step, int) {
        if (step == "marking") marking = Steady::now();
    });
    const auto t0 = Steady::now();
    w.ReadPendingTransits();
    const auto t1 = Steady::now();
    w.UploadTransits();
    const auto t2 = Steady::now();
    // Both counts are taken after t2, so they cost the figures nothing.
    const int onServer = db.Count("SELECT COUNT(*) FROM Transits");
    const int marked = synctest::JournalCount(dir.Journal(), "SYNCRO=1");
    std::printf("uplink %d pending: read %.3f s, checks and inserts %.2f s (%.0f/s), marks %.3f s, total %.2f s; "
                "%d on the server, %d marked\n",
                n, Seconds(t0, t1), Seconds(t1, marking), n / Seconds(t1, marking), Seconds(marking, t2),
                Seconds(t0, t2), onServer, marked);
    // Success needs exactly n on both sides: a lost row, an extra one or an unmarked one fails the
    // run.
    return onServer == n && marked == n ? 0 : 1;
}

// Copies between two databases, so both must be reachable and both are emptied first.
int Mirror(int n)
{
    synctest::SiteDb site(mirrortest::SiteDbName()), remote(mirrortest::RemoteDbName());
    if (!site.ok() || !remote.ok()) return std::fprintf(stderr, "no test database: run under scripts/test-services.sh\n"), 1;
    site.Clear();
    remote.Clear();
    // The server generates the rows itself in one statement, one second apart. Every third has
    // Alarm 2: with n = 10000 that makes 3333 alarms.
    site.Exec("INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, "
              "RadarTime, RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note) "
              "SELECT -1, 'B' || g, '', 'GATE 1', 3, timestamp '2014-03-01 00:00:00' + g * interval '1 second', "
              "CASE WHEN g % 3 = 0 THEN 2 ELSE 0 END, timestamp '2014-03-01 00:00:00' + g * interval '1 second', "
              "0, 0, 0, '127.0.0.1', 0, ' ' FROM generate_series(1, ?) g",
              {SqlParam::Int(n)});
    synctest::ProgramFolder dir(false);
    remotemirror::DBThread w(mirrortest::Config(dir.path()));
    Steady::time_point copiedAll, markedAll;
    // A step can be reported with a smaller count along the way, so only the report that reaches n
    // is taken as the end of copying or marking.
    w.SetStepHook([&](const std::string& step, int count) {
        if (step == "copied" && count == n) copiedAll = Steady::now();
        if (step == "marked" && count == n) markedAll = Steady::now();
    });
    // The clock starts before TransitPass, so connecting is part of the copy figure.
    const auto t0 = Steady::now();
    w.TransitPass();
    const auto t1 = Steady::now();
    const int copied = remote.Count("SELECT COUNT(*) FROM Transits");
    std::printf("mirror %d pending: connect, read and copies %.2f s (%.0f/s), marks %.2f s, deletes %.3f s, "
                "total %.2f s; %d on the remote, %d alarms, %d left on the site\n",
                n, Seconds(t0, copiedAll), n / Seconds(t0, copiedAll), Seconds(copiedAll, markedAll),
                Seconds(markedAll, t1), Seconds(t0, t1), copied, remote.Count("SELECT COUNT(*) FROM Alarms"),
                site.Count("SELECT COUNT(*) FROM Transits"));
    // The exit status depends on the copies alone; the rows left on the site are only printed.
    return copied == n ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    const int n = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (what == "uplink") return Uplink(n);
    if (what == "mirror") return Mirror(n);
    // A missing or unknown mode ends with status 2, which tells a wrong call from a failed run,
    // status 1.
    std::fprintf(stderr, "usage: sync_bench uplink|mirror [transits]\n");
    return 2;
}
