// The red-light store through a database outage: a private cluster stopped as if it crashed
// and started again while transits and image rows flow, then a stop with transits queued.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "DBThread.h"
#include "OutageCluster.h"
#include "SqlWriter.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"
#include "odbccore.h"

using namespace signalwatch;

namespace {

std::string PlateNumber(int i)
{
    char b[16];
    snprintf(b, sizeof b, "RED%04d", i);
    return b;
}

bool Connect(ODBCConnection& db)
{
    db.AllocHandles();
    return db.DriverConnect(
        TestConnectionString("127.0.0.2", TestEnv("DORV_TEST_DB_USER"), TestEnv("DORV_TEST_DB_PASSWORD")));
}

// plate -> rows of one column's table; empty while the cluster cannot be reached.
std::map<std::string, int> CountByPlate(const char* sql)
{
    std::map<std::string, int> out;
    ODBCConnection db;
    if (!Connect(db)) return out;
    ODBCQuery q(db);
    q.AllocStatement();
    if (!q.Execute(sql)) return out;
    for (; !q.IsEOF(); q.MoveNext()) {
        std::string plate;
        if (q.GetText(0, plate)) ++out[plate];
    }
    return out;
}

TEST(SignalStoreOutage, EachTransitOnceAndEveryImageRowAfterTheRestart)
{
    DORV_REQUIRE_TEST_DB();
    OutageCluster cluster("127.0.0.2");
    ASSERT_TRUE(cluster.started());
    StoreFolder dir;
    TransitStoreSettings s;
    s.server = "127.0.0.2";
    s.database = wxString::FromUTF8(TestEnv("DORV_TEST_DB_NAME"));
    s.user = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
    s.password = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
    s.laneId = 2;
    s.switches = SqlWriter::Switches("Town", "Address");
    DBThread store(s, dir.path());
    store.Run();

    auto transit = [](int i) {
        TransitRecord t;
        t.plate = PlateNumber(i);
        t.laneName = "Nord";
        t.placeId = 4;
        t.imageFile = "/img/" + t.plate + ".jpg";
        t.transitTime = t.redStart = t.yellowStart = wxDateTime::UNow();
        return t;
    };
    auto image = [](int i) {
        TransitImageRow r;
        r.plate = PlateNumber(i);
        r.imagePath = "/img/" + r.plate + "-01_OCR.jpg";
        r.readTime = r.imageTime = wxDateTime::UNow();
        r.sceneFlag = 0;
        return r;
    };

    const int kPaced = 60, kBurst = 20;
    std::thread outage;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < kPaced; ++i) {
        if (i == kPaced / 3) outage = std::thread([&] { EXPECT_TRUE(cluster.StopImmediately()); });
        if (i == 2 * kPaced / 3) {
            outage.join();
            outage = std::thread([&] { EXPECT_TRUE(cluster.Start()); });
        }
        store.AddTransit(transit(i));
        store.AddImage(image(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    outage.join();
    // Transits that come once the server is back are all sent. (Which of the paced ones fall
    // after the restart depends on how long the restart takes under load.)
    const int kAfter = 5;
    for (int i = kPaced; i < kPaced + kAfter; ++i) {
        store.AddTransit(transit(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // The store catches up after the restart: the queues empty (a bound against a hang only).
    for (int wait = 0; wait < 1200 && (store.QueuedImages() > 0 || store.QueuedTransits() > 0); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(store.QueuedImages(), 0u);
    for (int i = kPaced + kAfter; i < kPaced + kAfter + kBurst; ++i) store.AddTransit(transit(i));
    store.Stop();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SQL DB not reachable"), std::string::npos) << "the outage was seen";
    EXPECT_EQ(err.find(TestEnv("DORV_TEST_DB_PASSWORD")), std::string::npos);

    std::map<std::string, int> local, synced;
    for (const LocalRow& r : LocalRows(dir.file())) {
        ++local[r.plate];
        if (r.syncro == 1) ++synced[r.plate];
        EXPECT_EQ(r.alarm, 0);
    }
    for (int i = 0; i < kPaced + kAfter + kBurst; ++i) EXPECT_EQ(local[PlateNumber(i)], 1) << PlateNumber(i);
    EXPECT_EQ(local.size(), static_cast<size_t>(kPaced + kAfter + kBurst));
    EXPECT_GT(synced.size(), 0u);
    EXPECT_LT(synced.size(), static_cast<size_t>(kPaced)) << "some transits met the outage";
    // After the restart the store went on writing.
    for (int i = kPaced; i < kPaced + kAfter; ++i) EXPECT_EQ(synced.count(PlateNumber(i)), 1u) << PlateNumber(i);

    // A Transits row exactly for each transit marked sent.
    const std::map<std::string, int> server = CountByPlate("SELECT PlateOCR FROM Transits");
    for (const auto& [plate, n] : server) {
        EXPECT_EQ(n, 1) << plate << " doubled";
        EXPECT_EQ(synced.count(plate), 1u) << plate << " on the server but not marked sent";
    }
    for (const auto& [plate, n] : synced) EXPECT_EQ(server.count(plate), 1u) << plate << " marked sent but missing";
    // Every image row, once.
    const std::map<std::string, int> images = CountByPlate("SELECT Plate FROM Images");
    EXPECT_EQ(images.size(), static_cast<size_t>(kPaced));
    for (const auto& [plate, n] : images) EXPECT_EQ(n, 1) << plate;
}

}  // namespace
