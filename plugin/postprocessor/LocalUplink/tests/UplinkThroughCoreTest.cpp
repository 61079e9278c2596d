// The real LocalUplink.so as the designer runs it: created from the program folder by the
// processor manager with the site's settings, one real cycle a period after the start.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Project.h"
#include "UplinkTestSupport.h"
#include "DorvTestPaths.h"

namespace {

int ThreadsOfThisProcess()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

TEST(UplinkThroughCore, ARealCycleUploadsAJournalledTransitAndCloseWaitsForTheWorker)
{
    DORV_REQUIRE_TEST_DB();
    synctest::SiteDb db(uplinktest::UplinkDbName());
    ASSERT_TRUE(db.ok());
    db.Clear();
    synctest::ProgramFolder dir;
    {
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        synctest::AddJournalTransit(j, "CORE1", uplinktest::StampIn(-1), 0, 7, "GATE 3");
    }
    ASSERT_EQ(symlink((DORV_BIN_DIR + "/LocalUplink.so").c_str(), dir.File("LocalUplink.so").c_str()), 0);

    PluginProcessorManager& manager = TheProject.processorManager;
    manager.SetProgramFolder(wxString::FromUTF8(dir.path()));
    TheProject.siteSettings.placeId = 7;
    TheProject.siteSettings.placeName = "Dock";
    TheProject.siteSettings.dbServer = wxString::FromUTF8(synctest::Server());
    TheProject.siteSettings.dbName = wxString::FromUTF8(uplinktest::UplinkDbName());
    TheProject.siteSettings.dbUser = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
    TheProject.siteSettings.dbPassword = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));

    const int threadsBefore = ThreadsOfThisProcess();
    ASSERT_EQ(manager.RestartLocalUplinkProcessorPlugin(1, 5), 0);
    ASSERT_NE(manager.LocalUplinkProcessor, nullptr);
    EXPECT_EQ(manager.LocalUplinkProcessor->GetType(), "LocalUplink");
    // (A sanitizer may add a thread of its own meanwhile: counted against the running state.)
    const int threadsRunning = ThreadsOfThisProcess();
    EXPECT_GT(threadsRunning, threadsBefore);

    // The first cycle comes one minute (and the start pause) after the start; the wait
    // limit only guards against a hang. The journal's mark is watched, so that this thread
    // uses no database driver while the worker does.
    const auto start = std::chrono::steady_clock::now();
    while (synctest::JournalCount(dir.Journal(), "SYNCRO=1") < 1 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(240))
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

    EXPECT_EQ(manager.CloseLocalUplinkProcessorPlugin(), 1);
    EXPECT_EQ(manager.LocalUplinkProcessor, nullptr);
    // Close came back only once the worker had ended.
    EXPECT_EQ(ThreadsOfThisProcess(), threadsRunning - 1);
    EXPECT_EQ(synctest::JournalCount(dir.Journal(), "SYNCRO=1"), 1);
    EXPECT_EQ(db.Column("SELECT PlateOCR || '|' || TransitLane || '|' || TransitPlace FROM Transits"),
              (std::vector<std::string>{"CORE1|GATE 3|7"}));
}

} // namespace
