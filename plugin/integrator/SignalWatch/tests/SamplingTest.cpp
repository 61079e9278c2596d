// The settings dialog's sampling pipeline: the grab thread on a camera that hands out one
// frame at a time and the fake plate reader loaded by the real loader, on a clock that
// moves only when the test moves it; then camera entries on fake cameras from the loader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "CameraEntry.h"
#include "CameraPluginManager.h"
#include "FakeControl.h"
#include "GrabThread.h"
#include "MessageIds.h"
#include "PluginLPRManager.h"
#include "TransitTracker.h"
#include "DorvTestPaths.h"

using namespace signalwatch;

namespace {

template <class Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 3000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// Time stands still unless the test moves it; sleeping only yields.
class StillClock : public Clock {
public:
    std::uint32_t Tick() override { return now.load(); }
    void SleepMs(unsigned) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    std::atomic<std::uint32_t> now{100000};
};

// The dialog as the grab thread sees it: the preview messages it receives. The tests take
// them for it (TransitTracker::PreviewAnnounceHandled) as the dialog's handler does.
class PreviewSink : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override
    {
        if (event->GetId() == ID_PREVIEW_UPDATE) ++updates;
        delete event;
    }
    std::atomic<int> updates{0};
};

// A camera that hands out each delivered frame once, with the number given.
class StepCamera : public CameraPlugin {
public:
    void Deliver(int width, int height, int bpp, int number, unsigned char value = 90)
    {
        std::lock_guard<std::mutex> lock(mutex);
        w = width, h = height, b = bpp, n = number;
        pixels.assign(static_cast<size_t>(width) * height * (bpp > 0 ? bpp : 1), value);
        pending = true;
    }
    bool Pending()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pending;
    }
    int Start(wxWindow*) override { return 0; }
    int BeginGrab() override { return 0; }
    int EndGrab() override { return 0; }
    unsigned char* GetFrame(int* width, int* height, int* bpp, int* number) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!pending) {
            *width = *height = 0, *bpp = -1;
            return nullptr;
        }
        pending = false;
        frame = pixels;
        *width = w, *height = h, *bpp = b, *number = n;
        return frame.data();
    }
    int Release() override { return 0; }
    wxString GetSettings(int) override { return wxString(); }
    int SetSettings(wxString) override { return 0; }
    int ShowAdvancedSettings(wxString) override { return 0; }
    wxString GetType() override { return "StepCamera"; }
    wxString GetName() override { return "StepCamera"; }
    wxString GetDescription() override { return wxString(); }
    int Stop() override { return 0; }
    int Reserved1(int, int) override { return 0; }
    int Reserved2() override { return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

private:
    std::mutex mutex;
    bool pending = false;
    int w = 0, h = 0, b = 0, n = 0;
    std::vector<unsigned char> pixels, frame;
};

FakeRead Plate(const char* text, int x, int y, int score = 90)
{
    FakeRead r;
    r.plate = text;
    r.score = score;
    r.rect[0] = x, r.rect[1] = y, r.rect[2] = 40, r.rect[3] = 20;
    return r;
}

// Reads the tracker took: spawned tracks share reads, so reads are told apart by centre.
size_t ReadCount(const TransitTracker& t)
{
    std::set<std::pair<int, int>> centres;
    for (const VehicleTrack& track : t.Tracks())
        for (const TrackRead& r : track.reads) centres.insert({r.centre.x, r.centre.y});
    return centres.size();
}

class GrabPipeline : public ::testing::Test {
protected:
    GrabPipeline() : tracker(clock)
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        lpr.SetProgramFolder(DORV_FAKES_DIR);
        lpr.InitList();
        tracker.settings.recLen = 100;   // the preview draws no tracks over the boxes
        tracker.settings.consErr = 100000;
        tracker.settings.numMinRec = 1;
        tracker.SetEventTarget(&sink);
    }
    ~GrabPipeline() override
    {
        if (thread) thread->Stop();
    }
    void Start(const char* reader = "FakeLPR", int x1 = 0, int x2 = 1000)
    {
        GrabThread::Setup s;
        s.camera = &camera;
        s.x1 = x1, s.x2 = x2;
        s.lprName = reader;
        s.lprLoader = &lpr;
        s.tracker = &tracker;
        thread.reset(new GrabThread(s, clock));
        thread->Run();
    }
    // Hands out one frame and waits until the loop took it and announced a frame.
    void Frame(int number, int bpp = 3)
    {
        const int before = sink.updates.load();
        camera.Deliver(200, 100, bpp, number);
        ASSERT_TRUE(WaitFor([&] { return sink.updates.load() > before; })) << "frame " << number;
        tracker.PreviewAnnounceHandled();
    }
    // Hands out a frame the loop must skip, then one it takes, so that the skip is done.
    void Skipped(int number, int bpp)
    {
        const int before = sink.updates.load();
        camera.Deliver(200, 100, bpp, number);
        ASSERT_TRUE(WaitFor([&] { return !camera.Pending(); }));
        Frame(number + 1);
        EXPECT_EQ(sink.updates.load(), before + 1);
    }
    cv::Mat Preview()
    {
        cv::Mat image, shot;
        tracker.ComposePreview(clock.Tick(), image, shot);
        return image;
    }
    size_t Processed() { return FakeJournal::CallsOf("lpr", "ProcessFrame").size(); }

    StillClock clock;
    TransitTracker tracker;
    PreviewSink sink;
    PluginLPRManager lpr;
    StepCamera camera;
    std::unique_ptr<GrabThread> thread;
};

TEST_F(GrabPipeline, ARepeatedFrameIsProcessedAgain)
{
    Start();
    Frame(7);
    Frame(7);
    EXPECT_EQ(Processed(), 2u);
    // The reader gets the whole crop in grey, and no template file.
    const auto calls = FakeJournal::CallsOf("lpr", "ProcessFrame");
    EXPECT_EQ(calls[0].args, "200x100 c1");
    EXPECT_EQ(FakeJournal::CallsOf("lpr", "Start")[0].args, "10 50  0");
}

TEST_F(GrabPipeline, FramesNumberedMinusOneOrOfUnknownPixelSizesAreNotTaken)
{
    Start();
    Skipped(-1, 3);
    Skipped(10, 5);
    Skipped(20, 0);
    EXPECT_EQ(Processed(), 3u);   // only the three taken frames
}

TEST_F(GrabPipeline, ReadsWithinFiftyMsOfTheLastFedFrameAreDrawnButNotFed)
{
    Start();
    FakeScript::SetLprReads({Plate("AB123CD", 10, 10)});
    Frame(1);
    EXPECT_EQ(ReadCount(tracker), 1u);

    clock.now += 30;
    FakeScript::SetLprReads({Plate("AB123CD", 120, 60), Plate("", 150, 10)});
    Frame(2);
    EXPECT_EQ(ReadCount(tracker), 1u);
    const cv::Mat drawn = Preview();
    EXPECT_EQ(drawn.at<cv::Vec3b>(60, 120), cv::Vec3b(0, 255, 0));   // its box is drawn all the same
    EXPECT_EQ(drawn.at<cv::Vec3b>(10, 150), cv::Vec3b(90, 90, 90));  // an empty plate is not

    clock.now += 30;   // 60 ms after the last fed frame: both reads of this frame go
    FakeScript::SetLprReads({Plate("AB123CD", 60, 40), Plate("XY987ZW", 140, 10)});
    Frame(3);
    EXPECT_EQ(ReadCount(tracker), 3u);
}

TEST_F(GrabPipeline, WithoutAReaderFramesAreStillShownAndAnnounced)
{
    Start("NO LPR");
    Frame(1);
    Frame(2);
    EXPECT_EQ(sink.updates.load(), 2);
    const cv::Mat shown = Preview();
    ASSERT_EQ(shown.size(), cv::Size(200, 100));
    EXPECT_EQ(shown.at<cv::Vec3b>(50, 100), cv::Vec3b(90, 90, 90));
    EXPECT_TRUE(FakeJournal::CallsOf("lpr").empty());
}

TEST_F(GrabPipeline, AnEmptyLaneBoxShowsNothingAndReadsNothing)
{
    Start("FakeLPR", 500, 500);
    Frame(1);
    EXPECT_TRUE(Preview().empty());
    EXPECT_EQ(Processed(), 0u);
}

TEST_F(GrabPipeline, APausedThreadTakesNoFrameAndStopsWithItsReaderStoppedAndFreed)
{
    Start();
    Frame(1);
    const int live = FakeJournal::LiveObjects();
    thread->SetPaused(1);
    camera.Deliver(200, 100, 3, 2);
    // Time for a loop that ignored the pause to take the frame; the result holds without it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    thread->Stop();
    EXPECT_FALSE(thread->Running());
    EXPECT_TRUE(camera.Pending());
    EXPECT_EQ(Processed(), 1u);
    EXPECT_EQ(FakeJournal::Ops("lpr").back(), "Stop");
    EXPECT_EQ(FakeJournal::LiveObjects(), live - 1);
}

TEST_F(GrabPipeline, APreviewMessageNotYetTakenIsNotRepeated)
{
    // The GUI thread is busy: frames go on, one message waits for it.
    Start("NO LPR");
    Frame(1);
    for (int number = 2; number < 6; ++number) {
        camera.Deliver(200, 100, 3, number);
        ASSERT_TRUE(WaitFor([&] { return !camera.Pending(); }));
    }
    thread->Stop();   // the last frame is wholly handled
    EXPECT_EQ(sink.updates.load(), 2);

    // Taken: the next picture is announced again; so it is for a new target.
    thread->Run();
    tracker.PreviewAnnounceHandled();
    Frame(6);
    EXPECT_EQ(sink.updates.load(), 3);
    camera.Deliver(200, 100, 3, 7);
    ASSERT_TRUE(WaitFor([&] { return !camera.Pending(); }));
    thread->Stop();
    PreviewSink next;
    tracker.SetEventTarget(&next);
    thread->Run();
    camera.Deliver(200, 100, 3, 8);
    const bool announced = WaitFor([&] { return next.updates.load() == 1; });
    thread->Stop();
    tracker.SetEventTarget(&sink);
    EXPECT_TRUE(announced);
    EXPECT_EQ(sink.updates.load(), 4);
}

TEST(GrabPipelineWithoutCamera, EndsAtOnce)
{
    TransitTracker tracker;
    GrabThread::Setup s;
    s.tracker = &tracker;
    GrabThread thread(s);
    thread.Run();
    thread.Stop();
    EXPECT_FALSE(thread.Running());
}

class Entries : public ::testing::Test {
protected:
    Entries()
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        cameras.SetProgramFolder(DORV_FAKES_DIR);
        cameras.InitList();
        lpr.SetProgramFolder(DORV_FAKES_DIR);
        lpr.InitList();
        tracker.SetEventTarget(&sink);
        CameraPlugin* c = cameras.CreateCamera("FakeCamera");
        EXPECT_NE(c, nullptr);
        entry.reset(new CameraEntry("Nord", "<WIDTH>64<\\WIDTH><HEIGHT>48<\\HEIGHT>", c, &tracker));
        entry->lprName = "FakeLPR";
    }
    void Announced(int count)
    {
        ASSERT_TRUE(WaitFor([&] {
            tracker.PreviewAnnounceHandled();
            return sink.updates.load() >= count;
        }));
    }

    ManualClock clock{100000};
    TransitTracker tracker{clock};
    PreviewSink sink;
    CameraPluginManager cameras;
    PluginLPRManager lpr;
    std::unique_ptr<CameraEntry> entry;
};

TEST_F(Entries, EachStartStartsTheCameraAndANewThreadWithANewReader)
{
    entry->StartSampling(nullptr, &lpr, clock);
    EXPECT_EQ(entry->sampling, 1);
    GrabThread* first = entry->Thread();
    ASSERT_NE(first, nullptr);
    Announced(1);
    entry->StopSampling();
    EXPECT_EQ(entry->sampling, 0);
    EXPECT_EQ(entry->Thread(), nullptr);
    entry->Camera()->Stop();
    entry->Camera()->Release();

    entry->StartSampling(nullptr, &lpr, clock);
    ASSERT_NE(entry->Thread(), nullptr);
    sink.updates = 0;
    Announced(1);
    entry->StopSampling();

    const auto starts = FakeJournal::CallsOf("lpr", "Start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[0].instance, starts[1].instance);
    EXPECT_EQ(FakeJournal::CallsOf("camera", "Start").size(), 2u);
    EXPECT_EQ(FakeJournal::CallsOf("lpr", "Stop").size(), 2u);
}

TEST_F(Entries, StoppingAPausedEntryEndsItsThread)
{
    entry->StartSampling(nullptr, &lpr, clock);
    Announced(1);
    entry->paused = 1;
    entry->SetPaused(1);
    EXPECT_EQ(entry->Thread()->Paused(), 1);
    entry->StopSampling();   // returns only once the thread has ended
    EXPECT_EQ(entry->Thread(), nullptr);
    EXPECT_EQ(FakeJournal::Ops("lpr").back(), "Stop");
}

TEST_F(Entries, PausingOrStoppingAnEntryThatDoesNotSampleChangesNothing)
{
    entry->paused = 1;
    EXPECT_EQ(entry->SetPaused(1), 0);
    EXPECT_EQ(entry->Thread(), nullptr);
    EXPECT_EQ(entry->paused, 1);
    EXPECT_EQ(entry->StopSampling(), 0);
    EXPECT_EQ(entry->sampling, 0);
    EXPECT_TRUE(FakeJournal::CallsOf("camera", "Start").empty());
}

}  // namespace
