// The dialog's grab thread on a scripted camera and a manual clock: what reaches the view
// crop, the measurement and the dialog, and what is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "CameraPlugin.h"
#include "FrameConversion.h"
#include "GrabThread.h"
#include "MessageIds.h"

namespace {

using trigger::GrabThread;
using trigger::LaneBoxPerMille;
using trigger::TriggerRecord;

struct Frame {
    int width = 0, height = 0, bpp = 0, number = 0;
    std::vector<unsigned char> pixels;   // empty: a null frame
};

// Hands out its frames in order, then null frames; counts its calls.
class ScriptedCamera : public CameraPlugin {
public:
    void Add(Frame f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(std::move(f));
    }
    int getFrames() const { return getFrames_.load(); }
    int endGrabs() const { return endGrabs_.load(); }

    int Start(wxWindow*) override { return 0; }
    int BeginGrab() override { return 0; }
    int EndGrab() override { ++endGrabs_; return 0; }
    unsigned char* GetFrame(int* width, int* height, int* bpp, int* frameNumber) override
    {
        ++getFrames_;
        std::lock_guard<std::mutex> lock(mutex_);
        if (frames_.empty()) {
            *width = *height = 0;
            *bpp = -1;
            return nullptr;
        }
        current_ = std::move(frames_.front());
        frames_.pop_front();
        *width = current_.width;
        *height = current_.height;
        *bpp = current_.bpp;
        *frameNumber = current_.number;
        return current_.pixels.empty() ? nullptr : current_.pixels.data();
    }
    int Release() override { return 0; }
    wxString GetSettings(int) override { return wxString(); }
    int SetSettings(wxString) override { return 0; }
    int ShowAdvancedSettings(wxString) override { return 0; }
    wxString GetType() override { return "Scripted"; }
    wxString GetName() override { return "Scripted"; }
    wxString GetDescription() override { return wxString(); }
    int Stop() override { return 0; }
    int Reserved1(int, int) override { return 0; }
    int Reserved2() override { return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

private:
    std::mutex mutex_;
    std::deque<Frame> frames_;
    Frame current_;
    std::atomic<int> getFrames_{0};
    std::atomic<int> endGrabs_{0};
};

// Stands in for the dialog: counts the frame notices queued to it and, unless told to let
// them wait, takes each at once as the dialog does when it serves it.
class NoticeSink : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override
    {
        auto* te = dynamic_cast<wxThreadEvent*>(event);
        if (te && te->GetEventType() == DORV_EVT_MESSAGE && te->GetId() == ID_SAMPLE_READY) {
            ++notices;
            if (record && !letWait) record->sampleAnnounced = false;
        }
        delete event;
    }
    std::atomic<int> notices{0};
    TriggerRecord* record = nullptr;
    std::atomic<bool> letWait{false};
};

Frame Filled(int w, int h, int bpp, int number, unsigned char value)
{
    Frame f{w, h, bpp, number, {}};
    f.pixels.assign(static_cast<size_t>(w) * h * bpp, value);
    return f;
}

class TriggerGrabThread : public ::testing::Test {
protected:
    static void SetUpTestSuite() { wx_ = std::make_unique<wxInitializer>(); }
    static void TearDownTestSuite() { wx_.reset(); }

    void SetUp() override
    {
        sink.record = &record;
        SetDialog(record, &sink);
    }

    std::unique_ptr<GrabThread> Start(LaneBoxPerMille box = {})
    {
        auto t = std::make_unique<GrabThread>("Gate", &camera, box, record,
                                              [this](const cv::Mat& crop) {
                                                  measured.push_back(crop.size());
                                                  sameAsView = crop.data == record.viewCrop.data;
                                              },
                                              clock);
        t->Run();
        return t;
    }
    // Waits until the thread has polled the camera n times in all (a guard, not a timing).
    void WaitPolls(int n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (camera.getFrames() < n) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the grab thread stopped polling";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Waits until n frames in all have reached the dialog.
    void WaitNotices(int n) { WaitNotices(n, sink); }
    void WaitNotices(int n, const NoticeSink& dialog)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (dialog.notices.load() < n) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no frame reached the dialog";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    cv::Mat Crop()
    {
        std::lock_guard<std::mutex> image(record.imageLock);
        return record.viewCrop.clone();
    }

    static std::unique_ptr<wxInitializer> wx_;
    ManualClock clock{5000};
    ScriptedCamera camera;
    NoticeSink sink;
    TriggerRecord record;
    std::vector<cv::Size> measured;   // written by the thread only while it runs
    bool sameAsView = false;
};
std::unique_ptr<wxInitializer> TriggerGrabThread::wx_;

}  // namespace

TEST_F(TriggerGrabThread, TheWholeBoxIsCutToSidesOfMultiplesOfFour)
{
    camera.Add(Filled(1000, 500, 3, 1, 90));
    camera.Add(Filled(1002, 502, 3, 2, 90));
    auto t = Start();
    WaitNotices(2);
    t->Stop();
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0], cv::Size(1000, 500));
    EXPECT_EQ(measured[1], cv::Size(1000, 500));
    EXPECT_TRUE(sameAsView);   // measured on the view crop itself, under its lock
    EXPECT_EQ(sink.notices.load(), 2);
    EXPECT_EQ(Crop().size(), cv::Size(1000, 500));
    EXPECT_EQ(Crop().type(), CV_8UC3);
}

TEST_F(TriggerGrabThread, ABoxWithSwappedCornersIsCutFromTheSmaller)
{
    Frame f = Filled(400, 200, 3, 1, 0);
    // Mark the pixel at (100, 50), the box's top-left corner.
    f.pixels[(50 * 400 + 100) * 3] = 255;
    camera.Add(f);
    auto t = Start(LaneBoxPerMille{750, 250, 750, 250});
    WaitNotices(1);
    t->Stop();
    const cv::Mat crop = Crop();
    ASSERT_EQ(crop.size(), cv::Size(200, 100));
    EXPECT_EQ(crop.at<cv::Vec3b>(0, 0)[0], 255);
}

TEST_F(TriggerGrabThread, GreyAndPackedYuvAndFourByteFramesBecomeRgb)
{
    camera.Add(Filled(8, 8, 1, 1, 77));
    auto t = Start();
    WaitNotices(1);
    cv::Mat crop = Crop();
    ASSERT_EQ(crop.size(), cv::Size(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(crop.at<cv::Vec3b>(y, x), cv::Vec3b(77, 77, 77));

    // Packed 4:2:2: two pixels per U, Y0, V, Y1 group, through the host's conversion.
    Frame yuv{8, 4, 2, 2, {}};
    for (int g = 0; g < 16; ++g) {
        const unsigned char group[4] = {static_cast<unsigned char>(40 + g), static_cast<unsigned char>(200),
                                        static_cast<unsigned char>(240), static_cast<unsigned char>(10 + g)};
        yuv.pixels.insert(yuv.pixels.end(), group, group + 4);
    }
    std::vector<unsigned char> expected(8 * 4 * 3);
    ConvertUyvyToRgb(yuv.pixels.data(), yuv.pixels.size(), expected.data());
    camera.Add(yuv);
    WaitNotices(2);
    crop = Crop();
    ASSERT_EQ(crop.size(), cv::Size(8, 4));
    EXPECT_EQ(std::vector<unsigned char>(crop.data, crop.data + expected.size()), expected);
    EXPECT_EQ(crop.at<cv::Vec3b>(0, 0)[0], 255);   // clamped red

    Frame rgba{4, 4, 4, 3, {}};
    for (int i = 0; i < 16; ++i) rgba.pixels.insert(rgba.pixels.end(), {10, 20, 30, 99});
    camera.Add(rgba);
    WaitNotices(3);
    t->Stop();
    crop = Crop();
    ASSERT_EQ(crop.size(), cv::Size(4, 4));
    EXPECT_EQ(crop.at<cv::Vec3b>(3, 3), cv::Vec3b(10, 20, 30));
}

TEST_F(TriggerGrabThread, UnusableFramesAreSkippedWithoutANotice)
{
    camera.Add(Filled(16, 16, 5, 1, 1));    // no conversion for 5 bytes a pixel
    camera.Add(Frame{16, 16, 3, 2, {}});    // a null frame with a size
    camera.Add(Filled(16, 16, 3, -1, 1));   // frame number -1
    camera.Add(Filled(0, 16, 3, 3, 1));     // no width
    auto t = Start();
    WaitPolls(6);
    t->Stop();
    EXPECT_EQ(sink.notices.load(), 0);
    EXPECT_TRUE(measured.empty());
    EXPECT_TRUE(Crop().empty());
    EXPECT_EQ(camera.endGrabs(), camera.getFrames());   // every cycle ends its grab
}

TEST_F(TriggerGrabThread, ARepeatedFrameIsHandledAgainAndNoDialogGetsNoNotice)
{
    camera.Add(Filled(16, 16, 3, 7, 1));
    camera.Add(Filled(16, 16, 3, 7, 2));
    SetDialog(record, nullptr);
    auto t = Start();
    WaitPolls(3);
    t->Stop();
    EXPECT_EQ(measured.size(), 2u);
    EXPECT_EQ(sink.notices.load(), 0);
}

TEST_F(TriggerGrabThread, ANoticeTheDialogHasNotTakenIsNotRepeated)
{
    sink.letWait = true;
    for (int n = 1; n <= 5; ++n) camera.Add(Filled(16, 16, 3, n, static_cast<unsigned char>(n)));
    auto t = Start();
    WaitPolls(8);   // all five handled
    EXPECT_EQ(sink.notices.load(), 1);

    // Once the dialog has taken it, the next frame is announced again.
    record.sampleAnnounced = false;
    camera.Add(Filled(16, 16, 3, 6, 6));
    WaitNotices(2);
    // A new dialog is not held up by a notice waiting at the old one.
    NoticeSink other;
    other.letWait = true;
    SetDialog(record, &other);
    camera.Add(Filled(16, 16, 3, 7, 7));
    WaitNotices(1, other);
    t->Stop();
    EXPECT_EQ(measured.size(), 7u) << "every frame is measured, announced or not";
    EXPECT_EQ(sink.notices.load(), 2);
    EXPECT_EQ(other.notices.load(), 1);
}

TEST_F(TriggerGrabThread, PausedPullsNoFrameAndStopsWhenAsked)
{
    auto t = Start();
    WaitPolls(2);
    t->SetPaused(true);
    // Let a cycle in progress end: after it the thread only sleeps.
    const unsigned sleeps = clock.sleeps();
    while (clock.sleeps() < sleeps + 3) std::this_thread::yield();
    const int polls = camera.getFrames();
    camera.Add(Filled(16, 16, 3, 1, 1));
    const unsigned later = clock.sleeps();
    while (clock.sleeps() < later + 20) std::this_thread::yield();
    EXPECT_EQ(camera.getFrames(), polls);
    EXPECT_EQ(sink.notices.load(), 0);

    // Resuming takes the camera's newest frame.
    t->SetPaused(false);
    WaitNotices(1);
    t->SetPaused(true);
    t->Stop();   // stopping a paused thread ends it
    EXPECT_FALSE(t->running());
    EXPECT_FALSE(t->paused());
    EXPECT_EQ(sink.notices.load(), 1);
}

TEST_F(TriggerGrabThread, AThreadWithoutCameraEndsAtOnce)
{
    GrabThread t("None", nullptr, LaneBoxPerMille{}, record, nullptr, clock);
    t.Run();
    t.Stop();
    EXPECT_EQ(t.cycles(), 0u);
}
