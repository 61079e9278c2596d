// The site's record of who passed survives a database outage: DorvIntegrator fed distinct
// plates while its SQL Server (a private cluster) is stopped as if it crashed and started
// again, then stopped with transits still queued. Every transit is journalled locally once;
// every transit marked sent is on the server once; the server holds nothing unknown locally
// and nothing twice.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "IntegratorPlugin.h"
#include "IntegratorTestSupport.h"
#include "OutageCluster.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"
#include "odbccore.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

std::string PlateNumber(int i)
{
    char b[16];
    snprintf(b, sizeof b, "OUT%04d", i);
    return b;
}

wxString Answer()
{
    // Lane 5, incoming, no pictures, every read a vehicle, no repeat suppression.
    const char* values[] = {"5", "Incoming", "", "No", "1", "5", "1", "0", "0", "", "0", "0", "500",
                            "NO", "NO", "0", "0", "0"};
    wxString t = "<INTNAME>Outage gate<\\INTNAME><RETURN>\n";
    for (const char* v : values) t << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << v << "<\\VALUE>\n<\\PARAMETER>\n";
    return t << "<\\RETURN>\n";
}

// Rows in the private cluster's Transits of plates first..last-1; -1 while it cannot be reached.
int ServerTransits(int first, int last)
{
    ODBCConnection db;
    db.AllocHandles();
    if (!db.DriverConnect(
            TestConnectionString("127.0.0.2", TestEnv("DORV_TEST_DB_USER"), TestEnv("DORV_TEST_DB_PASSWORD"))))
        return -1;
    ODBCQuery q(db);
    q.AllocStatement();
    int n = -1;
    if (q.Execute("SELECT count(*) FROM Transits WHERE PlateOCR >= ? AND PlateOCR < ?",
                  {SqlParam::Text(PlateNumber(first)), SqlParam::Text(PlateNumber(last))}) &&
        !q.IsEOF())
        q.GetInt(0, &n);
    return n;
}

// DorvIntegrator loaded from a program folder of its own and started on the given server.
std::unique_ptr<IntegratorPlugin> StartIntegrator(const StoreFolder& tree, const std::string& server)
{
    fs::create_directories(tree.path() + "/plugin/integrator");
    const std::string so = tree.path() + "/plugin/integrator/DorvIntegrator.so";
    fs::create_symlink(DORV_BIN_DIR + "/plugin/integrator/DorvIntegrator.so", so);
    void* handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    auto factory = reinterpret_cast<CreateIntegratorPluginFn>(dlsym(handle, DORV_INTEGRATOR_FACTORY));
    if (!factory) return nullptr;
    std::unique_ptr<IntegratorPlugin> plugin(factory());
    PluginStartArgs args;
    args.placeName = "Outage site";
    args.placeId = 4;
    args.dbServer = wxString::FromUTF8(server);
    args.dbName = wxString::FromUTF8(TestEnv("DORV_TEST_DB_NAME"));
    args.dbUser = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
    args.dbPassword = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
    if (plugin->SetSettings(Answer()) != 1 || plugin->Start(args) != 0) return nullptr;
    return plugin;
}

TEST(DatabaseOutage, NoTransitLostNoneTwice)
{
    DORV_REQUIRE_TEST_DB();
    OutageCluster cluster("127.0.0.2");
    ASSERT_TRUE(cluster.started());

    StoreFolder tree;
    std::unique_ptr<IntegratorPlugin> plugin = StartIntegrator(tree, "127.0.0.2");
    ASSERT_NE(plugin, nullptr);

    // Reads at about the store's pace; the cluster crashes after a third of them and comes
    // back after two thirds. A few more reads come once it is back; once the store has written
    // them to the restarted server, the last reads arrive at once and are still queued at the
    // stop.
    const int kPaced = 90, kAfter = 5, kBurst = 30;
    CropBytes crop(32, 24);
    std::thread outage;
    auto feed = [&](int i) {
        plugin->ProcessFrame(Frame(crop, wxDateTime::UNow()));
        EXPECT_NE(plugin->ProcessResult(Read(PlateNumber(i).c_str())), "") << i;
    };
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < kPaced; ++i) {
        if (i == kPaced / 3) outage = std::thread([&] { EXPECT_TRUE(cluster.StopImmediately()); });
        if (i == 2 * kPaced / 3) {
            outage.join();
            outage = std::thread([&] { EXPECT_TRUE(cluster.Start()); });
        }
        feed(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    outage.join();
    // Which of the paced reads fall after the restart depends on how long the restart takes
    // under load; those that come once the server is back are all sent (the wait is a bound
    // against a hang only).
    for (int i = kPaced; i < kPaced + kAfter; ++i) {
        feed(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    int sentAfterRestart = ServerTransits(kPaced, kPaced + kAfter);
    for (int wait = 0; wait < 1200 && sentAfterRestart < kAfter; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sentAfterRestart = ServerTransits(kPaced, kPaced + kAfter);
    }
    EXPECT_EQ(sentAfterRestart, kAfter);
    for (int i = kPaced + kAfter; i < kPaced + kAfter + kBurst; ++i) feed(i);
    plugin->Stop("", 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SQL DB not reachable"), std::string::npos);   // the outage was seen

    // The local journal: every transit once.
    std::map<std::string, int> localCount, sent;
    for (const LocalRow& r : LocalRows(tree.path() + "/Dazivezi.vu")) {
        ++localCount[r.plate];
        if (r.syncro == 1) ++sent[r.plate];
        EXPECT_EQ(r.laneId, 5);
        EXPECT_EQ(r.laneName, "Outage gate");
    }
    for (int i = 0; i < kPaced + kAfter + kBurst; ++i) EXPECT_EQ(localCount[PlateNumber(i)], 1) << PlateNumber(i);
    EXPECT_EQ(localCount.size(), static_cast<size_t>(kPaced + kAfter + kBurst));
    for (int i = kPaced; i < kPaced + kAfter; ++i) EXPECT_EQ(sent.count(PlateNumber(i)), 1u) << PlateNumber(i);

    // The server: nothing unknown locally, nothing twice, every transit marked sent present.
    ODBCConnection db;
    db.AllocHandles();
    ASSERT_TRUE(db.DriverConnect(
        TestConnectionString("127.0.0.2", TestEnv("DORV_TEST_DB_USER"), TestEnv("DORV_TEST_DB_PASSWORD"))));
    ODBCQuery q(db);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT PlateOCR, TransitLane, TransitPlace FROM Transits ORDER BY ID"));
    std::map<std::string, int> serverCount;
    for (; !q.IsEOF(); q.MoveNext()) {
        std::string plate, lane;
        int place = 0;
        ASSERT_TRUE(q.GetText(0, plate) && q.GetText(1, lane) && q.GetInt(2, &place));
        ++serverCount[plate];
        EXPECT_EQ(lane, "Outage gate");
        EXPECT_EQ(place, 4);
    }
    for (const auto& [plate, n] : serverCount) {
        EXPECT_EQ(n, 1) << plate << " doubled on the server";
        EXPECT_EQ(localCount.count(plate), 1u) << plate << " on the server but unknown locally";
    }
    for (const auto& [plate, n] : sent) EXPECT_EQ(serverCount[plate], 1) << plate << " marked sent but missing";
    // Some transits were journalled for a later upload.
    EXPECT_GT(sent.size(), 0u);
    EXPECT_LT(sent.size(), localCount.size());
}

// The journal's path is a folder: the reads still reach the server, each once, and
// nothing is named lost at the stop.
TEST(JournalFault, ReadsStillReachTheServer)
{
    DORV_REQUIRE_TEST_DB();
    StoreFolder tree;
    fs::create_directory(tree.path() + "/Dazivezi.vu");
    std::unique_ptr<IntegratorPlugin> plugin = StartIntegrator(tree, TestEnv("DORV_TEST_DB_SERVER"));
    ASSERT_NE(plugin, nullptr);
    ODBCConnection db;
    db.AllocHandles();
    ASSERT_TRUE(db.DriverConnect(TestConnectionString()));
    char tag[16];
    snprintf(tag, sizeof tag, "JF%06d", static_cast<int>(getpid() % 1000000));
    auto plate = [&](int i) { return std::string(tag) + char('A' + i); };
    auto onServer = [&](int i) {
        ODBCQuery q(db);
        q.AllocStatement();
        int n = -1;
        if (q.Execute("SELECT count(*) FROM Transits WHERE PlateOCR = ?", {SqlParam::Text(plate(i))}) && !q.IsEOF())
            q.GetInt(0, &n);
        return n;
    };
    const int kReads = 8;
    CropBytes crop(32, 24);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < kReads; ++i) {
        plugin->ProcessFrame(Frame(crop, wxDateTime::UNow()));
        EXPECT_NE(plugin->ProcessResult(Read(plate(i).c_str())), "") << i;
    }
    for (int wait = 0; wait < 1200 && onServer(kReads - 1) < 1; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    plugin->Stop("", 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (int i = 0; i < kReads; ++i) EXPECT_EQ(onServer(i), 1) << plate(i);
    EXPECT_EQ(err.find("LOST"), std::string::npos) << err;
    for (int i = 0; i < kReads; ++i)
        db.Execute("DELETE FROM Transits WHERE PlateOCR = ?", 60, {SqlParam::Text(plate(i))});
}

} // namespace
