/*
 * Runs the database check thread against no server, a usable one and one that hangs up, and
 * compares the status numbers it posts. The tests change the project's settings while the thread
 * runs, wait for whole checks to pass, and read the numbers from a sink that replaces the main
 * window. A manual clock makes the long waits pass at once; one test uses the real clock to check
 * that Delete ends the thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "CheckDBThread.h"
#include "DbTestSettings.h"
#include "HangUpServer.h"
#include "MessageIds.h"
#include "Project.h"

namespace {

// Stands in for the main window: records the status messages queued to it.
class StatusSink : public wxEvtHandler {
public:
    // Called on the check thread, while the test reads the values on its own, hence the mutex.
    // QueueEvent takes ownership of the event, so it is deleted here whether it was recorded or
    // not.
    void QueueEvent(wxEvent* event) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* te = dynamic_cast<wxThreadEvent*>(event);
        if (te && te->GetEventType() == DORV_EVT_MESSAGE && te->GetId() == ID_DB_STATUS) values_.push_back(te->GetInt());
        delete event;
    }
    std::vector<int> Values()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::vector<int> values_;
};

class CheckDBThreadTest : public ::testing::Test {
protected:
    // One wxWidgets initialisation serves the whole suite and outlives every thread the tests
    // create.
    static void SetUpTestSuite() { wx_ = std::make_unique<wxInitializer>(); }
    static void TearDownTestSuite() { wx_.reset(); }

    void Start()
    {
        thread = std::make_unique<CheckDBThread>(clock);
        // Sink and project must be set before Run, because the new thread may use them at once.
        thread->frameSink = &sink;
        thread->project = &project;
        ASSERT_EQ(thread->Create(), wxTHREAD_NO_ERROR);
        ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    }
    void TearDown() override
    {
        // Ends the thread while the clock, sink and project it uses still exist, even if a test
        // stopped early at a failed assertion.
        if (thread) {
            thread->Delete();
            EXPECT_FALSE(thread->IsAlive());
        }
    }
    void SetServer(const SiteSettings& s)
    {
        // The running thread reads these settings, so they are replaced as a whole under their
        // mutex.
        wxMutexLocker lock(project.siteSettingsMutex);
        project.siteSettings = s;
    }
    // Waits for n whole tests that began after this call (a test in progress may
    // still use the settings from before).
    void WaitTests(unsigned n)
    {
        // The extra one covers the check already in progress. With 4 cycles done and n = 2 the
        // target is 7: the fifth may have begun before the call, the sixth and seventh did not.
        const unsigned target = thread->Cycles() + n + 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (thread->Cycles() < target) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the check thread stopped testing";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    static std::unique_ptr<wxInitializer> wx_;
    ManualClock clock;
    StatusSink sink;
    Project project;
    std::unique_ptr<CheckDBThread> thread;
};
std::unique_ptr<wxInitializer> CheckDBThreadTest::wx_;

// Collapses the repeated -1 messages, which come in every cycle by design.
std::vector<int> Changes(const std::vector<int>& values)
{
    // Only a -1 after a -1 is dropped, so -1, -1, 1, 0 becomes -1, 1, 0. A repeated 0 or 1 stays
    // in and makes the comparison fail.
    std::vector<int> out;
    for (int v : values)
        if (out.empty() || !(v == -1 && out.back() == -1)) out.push_back(v);
    return out;
}

TEST_F(CheckDBThreadTest, NoServerPostsMinusOneEveryFiveSeconds)
{
    Start();
    WaitTests(3);
    thread->Delete();
    const unsigned cycles = thread->Cycles();
    const std::vector<int> values = sink.Values();
    EXPECT_EQ(values.size(), cycles);
    for (int v : values) EXPECT_EQ(v, -1);
    // 100 waits of 50 ms per cycle; the last cycle may have been cut short by Delete.
    EXPECT_GE(clock.Tick(), (cycles - 1) * 5000u);
    EXPECT_LE(clock.Tick(), cycles * 5000u);
}

TEST_F(CheckDBThreadTest, ReportsEachChangeOnce)
{
    DORV_REQUIRE_TEST_DB();
    const SiteSettings reachable = TestSiteSettings();
    HangUpServer unusable(TestDbPort());
    ASSERT_FALSE(unusable.address().empty());
    SiteSettings closed = reachable;
    closed.dbServer = unusable.address();
    Start();
    WaitTests(2);
    SetServer(reachable);
    WaitTests(2);
    // While reachable the thread waits 120 s between tests.
    const std::uint32_t before = clock.Tick();
    WaitTests(1);
    // The 120 seconds pass on the manual clock only.
    EXPECT_GE(clock.Tick() - before, 120000u);
    SetServer(closed);
    WaitTests(3);
    SetServer(reachable);
    WaitTests(2);
    SetServer(SiteSettings{});
    WaitTests(2);
    SetServer(reachable);
    WaitTests(2);
    thread->Delete();
    // In order: no server, reachable, hanging up, reachable, settings emptied, reachable. Each
    // step waits for whole checks, so no state can be skipped.
    EXPECT_EQ(Changes(sink.Values()), (std::vector<int>{-1, 1, 0, 1, -1, 1}));
}

TEST_F(CheckDBThreadTest, ReachableFromTheStartPostsNothing)
{
    DORV_REQUIRE_TEST_DB();
    SetServer(TestSiteSettings());
    Start();
    WaitTests(2);
    // No message means reachable, so a thread that finds the server at its first check has no
    // change to report.
    thread->Delete();
    EXPECT_TRUE(sink.Values().empty());
}

TEST_F(CheckDBThreadTest, DeleteWaitsForTheThreadOnTheRealClock)
{
    thread = std::make_unique<CheckDBThread>();
    thread->frameSink = &sink;
    thread->project = &project;
    ASSERT_EQ(thread->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    while (sink.Values().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first message has shown that the thread is in its cycle, so Delete has to end a thread
    // that is really at work.
    EXPECT_EQ(thread->Delete(), wxTHREAD_NO_ERROR);
    EXPECT_FALSE(thread->IsAlive());
    EXPECT_EQ(sink.Values()[0], -1);
}

} // namespace
