#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "IntegratorTestSupport.h"
#include "MyIntegrator.h"
#include "SceneSelection.h"
#include "StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        integrator = std::make_unique<MyIntegrator>(clock, dir.path());
        ASSERT_EQ(integrator->SetSettings("<RESET><\\RESET>"), 1);
        IntegratorSettings& s = integrator->settings;
        s.lprFolder = wxString::FromUTF8(dir.path() + "/lpr");
        s.sceneFolder = wxString::FromUTF8(dir.path() + "/scene");
        s.useSubfolders = 0;
        s.instanceName = "North";
    }
    void Start()
    {
        PluginStartArgs a;
        a.placeName = "Site";
        a.placeId = 7;
        ASSERT_EQ(integrator->Start(a), 0);
    }

    StoreFolder dir;
    ManualClock clock{5000};
    std::unique_ptr<MyIntegrator> integrator;
};

TEST_F(Frames, NumbersWrapAndTheBufferHoldsAThousand)
{
    CropBytes crop(8, 6);
    integrator->lprFrameNumber = 1000000;
    EXPECT_EQ(integrator->ProcessFrame(Frame(crop, At(0))), 0);   // the 1000001st
    EXPECT_EQ(integrator->ProcessFrame(Frame(crop, At(0))), 1);
    integrator->sceneFrameNumber = 999999;
    EXPECT_EQ(integrator->ProcessFrame(Frame(crop, At(0), "S", "<VIEWMARK>")), 1000000);
    EXPECT_EQ(integrator->ProcessFrame(Frame(crop, At(0), "S", "<VIEWMARK>")), 0);
    EXPECT_EQ(integrator->lprFrameNumber, 1);   // scene frames count on their own

    for (int i = 0; i < 998; ++i) integrator->ProcessFrame(Frame(crop, At(0)));
    EXPECT_EQ(integrator->LprFrameCount(), 1000u);
    EXPECT_EQ(integrator->ProcessFrame(Frame(crop, At(0))), 1000);   // numbered, not stored
    EXPECT_EQ(integrator->LprFrameCount(), 1000u);
    // A place that only resembles the scene marker is a reading lane.
    EXPECT_EQ(integrator->ProcessFrame(Frame(crop, At(0), "S", "<viewmark>")), 1001);
    // Pre and post 0: only the frames of the current millisecond stay.
    EXPECT_EQ(integrator->SceneFrameCount(), 2u);
    clock.Advance(1);
    integrator->ProcessFrame(Frame(crop, At(0), "S", "<VIEWMARK>"));
    EXPECT_EQ(integrator->SceneFrameCount(), 1u);
}

TEST_F(Frames, SceneFramesAgeOut)
{
    IntegratorSettings& s = integrator->settings;
    s.preFrames = 1;
    s.postFrames = 1;
    s.framesDelay = 100;   // kept 5 x 2 x 100 = 1000 ms
    CropBytes crop(8, 6);
    integrator->ProcessFrame(Frame(crop, At(0), "S", "<VIEWMARK>"));
    clock.Advance(1000);
    integrator->ProcessFrame(Frame(crop, At(1), "S", "<VIEWMARK>"));
    EXPECT_EQ(integrator->SceneFrameCount(), 2u);
    clock.Advance(1);
    integrator->ProcessFrame(Frame(crop, At(2), "S", "<VIEWMARK>"));
    EXPECT_EQ(integrator->SceneFrameCount(), 2u);
}

// Pre 2, post 2, delay 500: pictures 01..05 from the frames nearest t-1000 .. t+1000,
// written once a crop comes more than 1000 ms after the chosen lane frame was stored.
TEST_F(Frames, ScenePicturesAroundTheRead)
{
    Start();
    IntegratorSettings& s = integrator->settings;
    s.preFrames = 2;
    s.postFrames = 2;
    s.framesDelay = 500;
    s.bufferLen = 1;
    s.minRecurrence = 1;
    CropBytes scene(40, 30, 200), lane(60, 40, 50);
    const wxDateTime t = At(10);
    // Scene frames every 300 ms from t - 1500 to t + 1500 (capture times), 300 ms of clock apart.
    auto sceneAt = [&](int ms) { integrator->ProcessFrame(Frame(scene, t + wxTimeSpan::Milliseconds(ms), "Scene", "<VIEWMARK>")); };
    for (int ms = -1500; ms <= 0; ms += 300) {
        sceneAt(ms);
        clock.Advance(300);
    }
    integrator->ProcessFrame(Frame(lane, t));
    const std::uint32_t laneTick = clock.Tick();
    EXPECT_NE(integrator->ProcessResult(Read("AB123CD")), "");
    EXPECT_EQ(integrator->PendingSceneJobs(), 1u);
    for (int ms = 300; ms <= 900; ms += 300) {
        clock.Set(laneTick + static_cast<std::uint32_t>(ms));
        sceneAt(ms);
    }
    clock.Set(laneTick + 1000);
    sceneAt(1200);
    EXPECT_EQ(integrator->PendingSceneJobs(), 1u);   // not yet: exactly 1000 ms
    clock.Set(laneTick + 1001);
    sceneAt(1500);
    EXPECT_EQ(integrator->PendingSceneJobs(), 0u);
    integrator->Stop("", 0);

    // Targets -1000, -500, 0, +500, +1000 take the frames 100 ms from them.
    const struct {
        int number;
        int frameMs;
    } expected[] = {{1, -900}, {2, -600}, {3, 0}, {4, 600}, {5, 900}};
    for (const auto& e : expected) {
        const wxDateTime ft = t + wxTimeSpan::Milliseconds(e.frameMs);
        const std::string name = dir.path() + "/scene/AB123CD-" + std::string(ft.Format("%d_%m_%Y_%H_%M_%S").utf8_str()) +
                                 wxString::Format("_%03d-%02d.jpg", ft.GetMillisecond(), e.number).ToStdString();
        EXPECT_TRUE(fs::exists(name)) << name;
    }
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() + "/scene")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 5u);
    EXPECT_TRUE(fs::exists(dir.path() + "/lpr/AB123CD-04_03_2013_08_05_10_000.jpg"));
}

TEST(SelectSceneFrames, NearestEarlierOnTiesAndCeilings)
{
    const wxDateTime t = At(100);
    auto ms = [&](int d) { return t + wxTimeSpan::Milliseconds(d); };
    // Two lanes' frames interleaved: each target takes the nearest of either.
    const std::vector<wxDateTime> times = {ms(-1100), ms(-900), ms(-450), ms(-50), ms(40), ms(520), ms(980)};
    const std::vector<SceneTarget> got = SelectSceneFrames(times, t, 2, 2, 500);
    const std::vector<std::pair<size_t, int>> want = {{0, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].frame, want[i].first) << i;
        EXPECT_EQ(got[i].imageNumber, want[i].second) << i;
    }
    // One frame a second, delay 200: the same frame under several numbers.
    const std::vector<SceneTarget> slow = SelectSceneFrames({ms(-1000), ms(0), ms(1000)}, t, 2, 2, 200);
    ASSERT_EQ(slow.size(), 5u);
    for (const SceneTarget& s : slow) EXPECT_EQ(s.frame, 1u);
    // Equal distances: the earlier frame in the buffer.
    const std::vector<SceneTarget> tie = SelectSceneFrames({ms(100), ms(-100)}, t, 0, 0, 500);
    ASSERT_EQ(tie.size(), 1u);
    EXPECT_EQ(tie[0].frame, 0u);
    // Before the read nothing 999999 ms or more away counts.
    const std::vector<SceneTarget> far = SelectSceneFrames({ms(-1000 - 999999)}, t, 1, 0, 1000);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].imageNumber, 2);   // only the picture at the read
    EXPECT_TRUE(SelectSceneFrames({}, t, 2, 2, 500).empty());
}

TEST_F(Frames, TransitPictureIsTheCropUnderItsBanner)
{
    Start();
    IntegratorSettings& s = integrator->settings;
    s.bufferLen = 1;
    s.minRecurrence = 1;
    CropBytes crop(704, 576, 0);
    for (size_t i = 0; i < crop.bytes.size(); i += 3) {
        crop.bytes[i] = 250;   // red in RGB
        crop.bytes[i + 1] = 20;
        crop.bytes[i + 2] = 20;
    }
    integrator->ProcessFrame(Frame(crop, At(3, 45)));
    EXPECT_NE(integrator->ProcessResult(Read("AB123CD")), "");
    integrator->Stop("", 0);
    const cv::Mat saved = cv::imread(dir.path() + "/lpr/AB123CD-04_03_2013_08_05_03_045.jpg");   // BGR
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.cols, 704);
    EXPECT_EQ(saved.rows, 633);
    const cv::Vec3b band = saved.at<cv::Vec3b>(2, 400), body = saved.at<cv::Vec3b>(300, 300);
    EXPECT_LT(band[0] + band[1] + band[2], 40);
    EXPECT_GT(body[2], 200);
    EXPECT_LT(body[0], 60);
}

// A stop writes every picture still queued before it returns.
TEST_F(Frames, StopWritesEveryQueuedPicture)
{
    SaveImageThread thread("Site", clock);   // not running: the queue only fills
    BufferedFrame frame;
    frame.image = cv::Mat(30, 40, CV_8UC3, cv::Scalar(0, 90, 0));
    frame.captureTime = At(1);
    frame.laneName = "L1";
    fs::create_directories(dir.path() + "/q");
    for (int i = 0; i < 20; ++i)
        thread.AddJob("AB123CD", dir.path() + "/q/" + std::to_string(i) + ".jpg", frame);
    EXPECT_EQ(thread.Queued(), 20u);
    thread.Run();
    thread.Stop();
    EXPECT_EQ(thread.Queued(), 0u);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(fs::exists(dir.path() + "/q/" + std::to_string(i) + ".jpg")) << i;
    EXPECT_EQ(thread.BannerText(ImageJob{"AB123CD", "x", frame}),
              "Time: 04/03/2013 08:05:01  - Site  -  Lane: L1 - Plate: AB123CD");
    // A write that fails is printed.
    ::testing::internal::CaptureStderr();
    thread.DrawAndSave(ImageJob{"AB123CD", dir.path() + "/missing/x.jpg", frame});
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Image not written"), std::string::npos);
}

} // namespace
