// The picture sequence of a violation, on fixed capture times.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "DBThread.h"
#include "FrameSelection.h"
#include "SalvaFramesThread.h"
#include "PeerProcess.h"
#include "StoreTestSupport.h"
#include "platform/Paths.h"

using namespace signalwatch;

namespace {

// wxDateTime takes the day first: 5 March 2024, 14:07:10.000. Transit and frame times are offsets
// from this instant, so the expected file names and deltas can be worked out by hand.
const wxDateTime kT(5, wxDateTime::Mar, 2024, 14, 7, 10, 0);

// cv::Mat takes rows before columns, so the picture is 160 wide and 120 high. A negative ms gives
// a frame captured before the transit.
FrameEntry FrameAt(long long ms, unsigned char grey = 90)
{
    FrameEntry f;
    f.image = cv::Mat(120, 160, CV_8UC3, cv::Scalar(grey, grey, grey));
    f.captureTime = kT + wxTimeSpan::Milliseconds(ms);
    return f;
}

// The transit time is fixed at kT, so the ms given to FrameAt is also the frame's distance from
// the transit.
ViolationRecord Violation(const char* plate = "AB123CD")
{
    ViolationRecord v;
    v.plate = plate;
    v.placeId = 7;
    v.transitTime = kT;
    return v;
}

// Builds the time part of a file name from an offset, with the milliseconds padded to three
// digits: -500 gives 05_03_2024_14_07_09_500.
std::string TimeName(long long ms)
{
    const wxDateTime t = kT + wxTimeSpan::Milliseconds(ms);
    return std::string(wxString::Format("%s_%03d", t.Format("%d_%m_%Y_%H_%M_%S"), t.GetMillisecond()).utf8_str());
}

// The tests of this fixture call RunPass themselves instead of starting the saver's thread, so a
// pass has finished, rows included, by the time they look at the results.
class Saving : public ::testing::Test {
protected:
    // Sets the OCR counts and delay and leaves the scene counts at their defaults; a test that
    // depends on scene pictures sets those itself.
    SavingSettings Settings(int pre, int post, int delay)
    {
        SavingSettings s;
        s.placeName = "Incrocio";
        s.placeId = 7;
        s.imageFolder = dir.path() + "/img";
        s.preOcr = pre;
        s.postOcr = post;
        s.delayOcr = delay;
        return s;
    }
    // No picture writer is passed, so the saver writes real files under the temporary folder and
    // the tests can look for them on disk.
    void Make(const SavingSettings& s)
    {
        saver = std::make_unique<SalvaFramesThread>(
            s, [this](const TransitImageRow& r) {
                std::lock_guard<std::mutex> lock(rowsLock);
                rows.push_back(r);
            },
            clock);
    }
    StoreFolder dir;
    ManualClock clock;
    std::unique_ptr<SalvaFramesThread> saver;
    std::mutex rowsLock;
    std::vector<TransitImageRow> rows;
};

TEST_F(Saving, FiveFilesAroundTheTransitOnceAFramePastItsLastTargetArrives)
{
    Make(Settings(2, 2, 500));
    saver->RequestSave(Violation());
    // Two pictures after the transit at 500 ms put the last target at T + 1000. The sequence waits
    // for a frame strictly later than that, so this run, ending exactly at 1000, is not enough.
    for (long long ms = -2000; ms <= 1000; ms += 100) saver->AddOcrFrame(FrameAt(ms));
    saver->RunPass();
    EXPECT_TRUE(rows.empty()) << "the frame at T + 1000 is not past the last target";
    saver->AddOcrFrame(FrameAt(1100));
    saver->RunPass();
    // ASSERT, because the loop below indexes rows and must not run on a shorter vector.
    ASSERT_EQ(rows.size(), 5u);
    const long long targets[] = {-1000, -500, 0, 500, 1000};
    for (int i = 0; i < 5; ++i) {
        // The number in the name counts from 1 while the row's position counts from 0: the first
        // file is AB123CD-05_03_2024_14_07_09_000-01_OCR.jpg with position 0.
        const std::string name = "AB123CD-" + TimeName(targets[i]) + wxString::Format("-%02d_OCR.jpg", i + 1).ToStdString();
        EXPECT_EQ(rows[i].imagePath.ToStdString(), dir.path() + "/img/" + name);
        EXPECT_TRUE(FileExists(dir.path() + "/img/" + name)) << name;
        EXPECT_EQ(rows[i].position, i);
        EXPECT_EQ(rows[i].sceneFlag, 0);
        EXPECT_EQ(rows[i].siteId, 7);
        // Each row of a sequence carries the same transit time here, while imageTime is the
        // capture time of the frame that was chosen.
        EXPECT_TRUE(rows[i].readTime.IsEqualTo(kT));
        EXPECT_TRUE(rows[i].imageTime.IsEqualTo(kT + wxTimeSpan::Milliseconds(targets[i])));
    }
    const cv::Mat picture = cv::imread(rows[0].imagePath.ToStdString());
    EXPECT_EQ(picture.size(), cv::Size(160, 120));
    saver->RunPass();
    EXPECT_EQ(rows.size(), 5u) << "a request is saved once";
    EXPECT_EQ(saver->PendingRequests(), 0u);
}

TEST_F(Saving, SparseFramesAreRepeatedUnderSeveralIndexes)
{
    Make(Settings(2, 2, 500));
    saver->RequestSave(Violation());
    // The frame at 2000 lies past the last target, T + 1000, and so releases the sequence, yet no
    // target picks it. For T - 500 and T + 500 the frame at 0 is nearest, 500 ms away against
    // 1500.
    for (long long ms : {-4000, -2000, 0, 2000}) saver->AddOcrFrame(FrameAt(ms));
    saver->RunPass();
    ASSERT_EQ(rows.size(), 5u);
    // T - 1000 lies as far from T - 2000 as from T: the older frame wins; so for T + 1000.
    const long long chosen[] = {-2000, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rows[i].imageTime.IsEqualTo(kT + wxTimeSpan::Milliseconds(chosen[i]))) << i;
}

TEST_F(Saving, NothingIsKeptOrSavedWithoutFramesBeforeOrAfter)
{
    SavingSettings s = Settings(0, 0, 500);
    // With all four counts at zero the delay has no effect: frames are not stored, the request is
    // dropped and even the picture folder is not created.
    s.preScene = s.postScene = 0;
    Make(s);
    saver->RequestSave(Violation());
    for (long long ms = -1000; ms <= 1000; ms += 100) {
        saver->AddOcrFrame(FrameAt(ms));
        saver->AddSceneFrame(FrameAt(ms));
    }
    saver->RunPass();
    EXPECT_EQ(saver->OcrFrameCount(), 0u);
    EXPECT_EQ(saver->SceneFrameCount(), 0u);
    EXPECT_EQ(saver->PendingRequests(), 0u);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(DirExists(s.imageFolder));
}

TEST_F(Saving, SceneFramesGiveSceneFilesInTheDayFolder)
{
    SavingSettings s = Settings(0, 0, 500);
    // One picture before and none after, 300 ms apart, give the targets T - 300 and T. The frame
    // at 100 is the one past the last target.
    s.preScene = 1;
    s.postScene = 0;
    s.delayScene = 300;
    s.useSubfolders = 1;
    Make(s);
    // Each slash and dot of the plate becomes an underscore in the file name, A/../B giving
    // A____B, so a plate cannot lead out of the folder. The row keeps the plate as it was read.
    saver->RequestSave(Violation("A/../B"));
    for (long long ms = -600; ms <= 100; ms += 100) saver->AddSceneFrame(FrameAt(ms));
    saver->RunPass();
    ASSERT_EQ(rows.size(), 2u);
    // The subfolder is named after the day of saving, not after the transit's day, which is in
    // 2024.
    const std::string day = wxDateTime::Now().Format("%d_%m_%Y").ToStdString();
    EXPECT_EQ(rows[0].imagePath.ToStdString(),
              s.imageFolder + "/" + day + "/A____B-" + TimeName(-300) + "-01_SCENE.jpg");
    EXPECT_EQ(rows[1].sceneFlag, 1);
    EXPECT_EQ(rows[1].position, 1);
    EXPECT_TRUE(FileExists(rows[1].imagePath.ToStdString()));
    EXPECT_EQ(rows[1].plate, "A/../B");
}

TEST_F(Saving, PhaseTimesReachRowsAndBanner)
{
    Make(Settings(0, 1, 100));
    clock.Set(10000);
    saver->SetYellowStart(kT - wxTimeSpan::Milliseconds(3000));
    // The yellow length comes from the clock, not from the two phase times: 12749 - 10000 = 2749
    // ms is shown as 2.5s, where the phase times, 3120 ms apart, would give 3.0s.
    clock.Set(12749);
    saver->SetRedStart(kT + wxTimeSpan::Milliseconds(120));
    const FrameEntry f = FrameAt(0);
    EXPECT_EQ(saver->SecondBannerLine(f), "Durata Giallo: 2.5s - T da inizio rosso::-120ms - Apparato: 7 Incrocio");
    saver->RequestSave(Violation());
    saver->AddOcrFrame(f);
    // The targets are T and T + 100. This frame is past the second and also nearest to it, 50 ms
    // against 100, so its red delta is 150 - 120 = 30.
    saver->AddOcrFrame(FrameAt(150));
    saver->RunPass();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].redDelta, -120);
    EXPECT_EQ(rows[0].yellowDelta, 3000);
    EXPECT_EQ(rows[1].redDelta, 30);
}

TEST(YellowLength, RoundsToHalfSeconds)
{
    // An exact quarter second goes down and one millisecond more goes up: 1250 gives 1.0 and 1251
    // gives 1.5.
    const struct {
        long long ms;
        double s;
    } cases[] = {{1250, 1.0}, {1251, 1.5}, {2749, 2.5}, {2751, 3.0}, {0, 0.0}, {250, 0.0}, {251, 0.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundedYellowSeconds(c.ms), c.s) << c.ms;
}

// A save held inside the picture writer blocks neither the lane's frames and requests nor
// the store's image rows.
TEST(SavingThread, AHeldWriterBlocksNoCaller)
{
    StoreFolder dir;
    ManualClock clock;
    TransitStoreSettings ss;
    ss.server = "none";
    DBThread store(ss, dir.path(), clock);
    SavingSettings s;
    s.imageFolder = dir.path() + "/img";
    s.preOcr = 1;
    s.postOcr = 1;
    s.delayOcr = 100;
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> writes{0};
    SalvaFramesThread saver(
        s, [&](const TransitImageRow& r) { store.AddImage(r); }, clock,
        [&](const std::string&, const cv::Mat&) {
            // The first picture alone reports and waits; a second set_value on the same promise
            // would throw.
            if (writes++ == 0) {
                entered.set_value();
                released.wait();
            }
            return true;
        });
    // Frames first: a request that finds no frames is dropped.
    for (long long ms = -200; ms <= 200; ms += 100) saver.AddOcrFrame(FrameAt(ms));
    saver.Run();
    saver.RequestSave(Violation());
    entered.get_future().wait();
    // The thread is inside the writer now.
    for (long long ms = 300; ms <= 3000; ms += 100) EXPECT_EQ(saver.AddOcrFrame(FrameAt(ms)), 1);
    EXPECT_EQ(saver.RequestSave(Violation("ZZ")), 1);
    TransitImageRow row;
    row.plate = "Q";
    EXPECT_EQ(store.AddImage(row), 1);
    // The count is exactly 1 because the saver, held in its first picture, has not yet handed a
    // row to the store, and the store's own thread was not started to drain the queue.
    EXPECT_EQ(store.QueuedImages(), 1u);
    release.set_value();
    saver.Stop();
    // The stop may come before the sequence's next picture: the one in hand is finished.
    EXPECT_GE(writes.load(), 1);
}

// PRE and POST far beyond what a ring holds are bounded; a stop during a sequence ends it
// after the picture in hand, and what was written keeps its rows.
TEST(SavingThread, ASequenceIsBoundedAndAStopCutsItShortKeepingWhatWasWritten)
{
    StoreFolder dir;
    ManualClock clock;
    SavingSettings s;
    s.imageFolder = dir.path() + "/img";
    s.preOcr = 20000;
    s.postOcr = 20000;
    s.delayOcr = 100;
    std::mutex lock;
    std::vector<std::string> written, rowPaths;
    std::promise<void> third;
    std::shared_future<void> held;
    // Both rounds use the same callbacks. In the first, held is not valid and no picture waits; in
    // the second, the third picture does.
    auto make = [&] {
        return std::make_unique<SalvaFramesThread>(
            s,
            [&](const TransitImageRow& r) {
                std::lock_guard<std::mutex> l(lock);
                rowPaths.push_back(r.imagePath.ToStdString());
            },
            clock,
            [&](const std::string& path, const cv::Mat&) {
                // The future is copied under the lock but waited on after the lock is released, so
                // the mutex is not held while the picture is.
                std::shared_future<void> wait;
                {
                    std::lock_guard<std::mutex> l(lock);
                    written.push_back(path);
                    if (written.size() == 3 && held.valid()) {
                        third.set_value();
                        wait = held;
                    }
                }
                if (wait.valid()) wait.wait();
                return true;
            });
    };
    // One step past the last target of a sequence cut to kMaxSequenceSide pictures after the
    // transit, so the bounded sequence is complete at once.
    const long long last = SalvaFramesThread::kMaxSequenceSide * 100LL + 100;

    std::unique_ptr<SalvaFramesThread> saver = make();
    for (long long ms = -300; ms <= 300; ms += 100) saver->AddOcrFrame(FrameAt(ms));
    saver->AddOcrFrame(FrameAt(last));
    saver->RequestSave(Violation());
    saver->RunPass();
    EXPECT_EQ(saver->PendingRequests(), 0u);
    // The bound applies to each side, and the picture of the transit itself is added. Few frames
    // are present, so they are repeated under many indexes.
    EXPECT_EQ(written.size(), 2u * SalvaFramesThread::kMaxSequenceSide + 1);
    EXPECT_EQ(rowPaths, written);

    written.clear();
    rowPaths.clear();
    std::promise<void> release;
    // Set before the second saver's thread starts, since the writer reads it from that thread.
    held = release.get_future().share();
    saver = make();
    for (long long ms = -300; ms <= 300; ms += 100) saver->AddOcrFrame(FrameAt(ms));
    saver->AddOcrFrame(FrameAt(last));
    saver->Run();
    saver->RequestSave(Violation());
    ASSERT_EQ(third.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Stop runs on its own thread because the picture in hand is still held. The release comes
    // after StopRequested is seen; otherwise the saver could go on to a fourth picture.
    std::thread stopper([&] { saver->Stop(); });
    EXPECT_TRUE(camtest::WaitFor([&] { return saver->StopRequested(); }));
    release.set_value();
    stopper.join();
    EXPECT_EQ(written.size(), 3u);
    // The third picture was finished after the stop had been requested and still gets its row.
    EXPECT_EQ(rowPaths, written);
}

}  // namespace
