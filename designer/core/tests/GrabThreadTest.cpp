/*
 * Drives a GrabThread against a scripted camera and checks what reaches the lanes, the live stream
 * and the view ring. The fixture adds one camera, and a helper builds lanes whose LPR threads are
 * not running, so crops stay in the queues to be counted and looked at. Except in the last test,
 * which runs the real thread, RunCycle is called directly: one call is one poll, and its result
 * tells whether a new frame was processed. Time comes from a ManualClock and moves when a test
 * advances it. Lanes are added before Grab builds and begins the thread.
 */
#include <thread>
#include "GrabThread.h"
#include "LPRThread.h"
#include "PipelineFixture.h"

namespace {
class GrabThreadTest : public PipelineFixture {
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        cam = &AddCamera(5, "Cam1", 320, 240);
        cam->plugin->Start(nullptr);
    }
    // The grab member outlives this method, so a test that runs the thread has to Delete it before
    // it ends, or it could still queue crops into lanes freed here.
    void TearDown() override
    {
        for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) {
            delete TheProject.lanes[i].lprThread;   // never run: nothing to stop
            // Cleared so that the base teardown, which comes next, finds no dangling pointer in
            // the project.
            TheProject.lanes[i].lprThread = nullptr;
        }
        PipelineFixture::TearDown();
    }
    // A lane whose LPR thread only queues (not running), so queued crops can be looked at.
    LPRThread* QueueOnlyLane(int id, const wxString& name, int x1, int y1, int x2, int y2)
    {
        Lane& l = AddLane(id, name, "Cam1");
        l.X1 = x1; l.Y1 = y1; l.X2 = x2; l.Y2 = y2;
        // The polygon equals the box, so the mask keeps the whole crop unless a test replaces the
        // shape.
        l.shape = ShapeFromBox(x1, y1, x2, y2);
        LprThreadSettings s;
        // Nothing drains the queue, so it has to hold all crops that a test produces.
        s.bufferLen = 100;
        s.laneId = id;
        l.lprThread = new LPRThread(s, clock);
        return l.lprThread;
    }
    // Builds a new GrabThread for camera 5 and begins it without running it. A second call would
    // destroy the first thread, so a returned reference is good until the next call. The fields
    // needed at the start are set before Begin; stream settings are added by the test afterwards.
    GrabThread& Grab()
    {
        grab = std::make_unique<GrabThread>(clock);
        grab->cameraId = 5;
        grab->camera = cam->plugin;
        grab->cameraName = "Cam1";
        grab->frameSink = &mainWindow;
        grab->Begin();
        return *grab;
    }

    Camera* cam = nullptr;
    ManualClock clock{5000};
    std::unique_ptr<GrabThread> grab;
};
}

TEST_F(GrabThreadTest, RepeatedFrameNumbersAreNotProcessed)
{
    LPRThread* lane = QueueOnlyLane(1, "L1", 0, 0, 1000, 1000);
    FakeScript::SetCameraRepeat(2);
    GrabThread& g = Grab();
    std::vector<bool> used;
    for (int i = 0; i < 6; ++i) used.push_back(g.RunCycle());
    // Six polls show two frame numbers, each seen once as new and then repeated twice. The two new
    // ones give the two queued packages.
    EXPECT_EQ((std::vector<bool>{true, false, false, true, false, false}), used);
    EXPECT_EQ(2u, lane->QueuedPackages());
    // every poll is bracketed by BeginGrab and EndGrab
    EXPECT_EQ(6u, FakeJournal::CallsOf("camera", "BeginGrab").size());
    EXPECT_EQ(6u, FakeJournal::CallsOf("camera", "EndGrab").size());
}

TEST_F(GrabThreadTest, AnExceptionDropsTheFrameAndTheCameraGoesOn)
{
    LPRThread* lane = QueueOnlyLane(1, "L1", 0, 0, 1000, 1000);
    GrabThread& g = Grab();
    FakeScript::SetCameraThrows("frame buffer gone");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.RunCycle());
    EXPECT_FALSE(g.RunCycle());
    FakeScript::SetCameraThrows("");
    EXPECT_TRUE(g.RunCycle());
    // Two cycles failed with the same text, yet one line is logged.
    EXPECT_EQ("VIDEOSOURCE Cam1: frame dropped: frame buffer gone\n", testing::internal::GetCapturedStderr());
    // The one package comes from the third cycle; the two failed ones left nothing in the queue.
    EXPECT_EQ(1u, lane->QueuedPackages());
    // The grab is ended on the camera whatever happened inside it.
    EXPECT_EQ(3u, FakeJournal::CallsOf("camera", "BeginGrab").size());
    EXPECT_EQ(3u, FakeJournal::CallsOf("camera", "EndGrab").size());
}

TEST_F(GrabThreadTest, NoFrameDeliversNothing)
{
    LPRThread* lane = QueueOnlyLane(1, "L1", 0, 0, 1000, 1000);
    FakeScript::SetCameraNull(true);
    GrabThread& g = Grab();
    EXPECT_FALSE(g.RunCycle());
    EXPECT_FALSE(g.RunCycle());
    EXPECT_EQ(0u, lane->QueuedPackages());
}

TEST_F(GrabThreadTest, EachLaneOfTheCameraGetsItsMaskedRgbCrop)
{
    // left half red, right half blue, in RGB order
    std::vector<std::uint8_t> px(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Pixels lie row by row, three bytes each, so pixel (x, y) starts at byte (y * 320 +
            // x) * 3.
            std::uint8_t* p = &px[(static_cast<size_t>(y) * 320 + x) * 3];
            p[0] = x < 160 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 160 ? 0 : 255;
        }
    FakeScript::SetCameraImage(320, 240, 3, px);
    LPRThread* left = QueueOnlyLane(1, "Left", 0, 0, 500, 1000);
    LPRThread* right = QueueOnlyLane(2, "Right", 500, 0, 1000, 1000);
    // Corners are per mille of the frame: 320 * 46 / 1000 gives 14 px, below the smallest crop
    // width of 16.
    LPRThread* narrow = QueueOnlyLane(3, "Narrow", 0, 0, 46, 1000);   // 14 px wide: no crop
    // 240 * 8 / 1000 gives 1 px, which is too low for a crop.
    LPRThread* flat = QueueOnlyLane(4, "Flat", 0, 0, 1000, 8);         // 1 px high: no crop
    // The box starts at x = 192, y = 120 and is 160 x 120 px. Its right end would be 352, past the
    // frame's 320, while its bottom lands exactly on 240, so the width is cut and the height stays
    // 120.
    LPRThread* beyond = QueueOnlyLane(6, "Beyond", 600, 500, 1100, 1000);   // past the right edge
    // Camera names are compared with letter case: "cam1" is not "Cam1", so this lane gets no crop.
    Lane& other = AddLane(5, "Other", "cam1");                        // another camera's name
    LprThreadSettings s;
    s.bufferLen = 10;
    other.lprThread = new LPRThread(s, clock);

    ASSERT_TRUE(Grab().RunCycle());
    // The counts are asserted before Front is used, because Front on an empty queue is undefined.
    ASSERT_EQ(1u, left->QueuedPackages());
    ASSERT_EQ(1u, right->QueuedPackages());
    EXPECT_EQ(0u, narrow->QueuedPackages());
    EXPECT_EQ(0u, flat->QueuedPackages());
    EXPECT_EQ(0u, other.lprThread->QueuedPackages());
    const cv::Mat& a = *left->Queue().Front()->image;
    const cv::Mat& b = *right->Queue().Front()->image;
    EXPECT_EQ(160, a.cols);
    EXPECT_EQ(240, a.rows);
    EXPECT_EQ(cv::Vec3b(255, 0, 0), a.at<cv::Vec3b>(10, 10));   // red stays R, G, B
    EXPECT_EQ(160, b.cols);   // ends exactly at the frame's edge: kept whole
    EXPECT_EQ(240, b.rows);
    EXPECT_EQ(cv::Vec3b(0, 0, 255), b.at<cv::Vec3b>(10, 10));
    // a box beyond the frame is cut to end one pixel before the edge: 320 - 192 - 1
    ASSERT_EQ(1u, beyond->QueuedPackages());
    EXPECT_EQ(127, beyond->Queue().Front()->image->cols);
    EXPECT_EQ(120, beyond->Queue().Front()->image->rows);
}

TEST_F(GrabThreadTest, PolygonMasksTheCrop)
{
    LPRThread* lane = QueueOnlyLane(1, "L1", 0, 0, 1000, 1000);
    // a triangle: left column and top row of the box
    TheProject.lanes[0].shape = {{0, 0}, {1000, 0}, {0, 1000}};
    FakeScript::SetCameraImage(320, 240, 3, std::vector<std::uint8_t>(320 * 240 * 3, 200));
    ASSERT_TRUE(Grab().RunCycle());
    const cv::Mat& c = *lane->Queue().Front()->image;
    EXPECT_EQ(cv::Vec3b(200, 200, 200), c.at<cv::Vec3b>(5, 5));
    // Row 230, column 310 is about 958 and 969 per mille, far beyond the diagonal where the two
    // add up to 1000. Masked pixels are black, not the source's 200.
    EXPECT_EQ(cv::Vec3b(0, 0, 0), c.at<cv::Vec3b>(230, 310));
}

TEST_F(GrabThreadTest, CameraStreamIsPacedSizedAndToldToItsOnvifService)
{
    net.registry.SetServerRunning(true);
    net.registry.AddLiveStream("Cam1", 1000);
    cam->port = 8081;
    cam->soapThread = net.StartSoapThread("Cam1", 8081, 1000);
    GrabThread& g = Grab();
    g.streamPort = 8081;
    // With this value the 320 x 240 frame is streamed at half size, 160 x 120.
    g.frameDim = 1;
    g.streamFps = 0;   // 100 ms
    for (int i = 0; i < 10; ++i) {   // a frame every 20 ms for 200 ms
        clock.Advance(20);
        ASSERT_TRUE(g.RunCycle());
    }
    // Ten frames were processed in 200 ms, but at one per 100 ms two are pushed. The ONVIF thread
    // is told the size as often.
    EXPECT_EQ(2u, net.CallsStarting("Push Cam1 160x120").size());
    EXPECT_EQ(2u, net.CallsStarting("SoapSize Cam1 160x120 0").size());
    delete cam->soapThread;
    cam->soapThread = nullptr;
}

TEST_F(GrabThreadTest, ViewRingOnlyForTheViewedCameraWithin20Minutes)
{
    TheProject.viewRequestTick = clock.Tick();
    // Has to equal the cameraId that Grab sets, 5, for the frame to be kept for viewing.
    TheProject.viewedCameraId = 5;
    TheProject.cameraViewIndex = 2;
    GrabThread& g = Grab();
    ASSERT_TRUE(g.RunCycle());
    // The frame went into slot 2 and the index wrapped round to 0. The posted message carries the
    // same 0.
    EXPECT_EQ(0, TheProject.cameraViewIndex);
    EXPECT_EQ(320, TheProject.cameraViewRing[2].cols);
    ASSERT_EQ(1u, mainWindow.Messages(ID_NEW_FRAME).size());
    EXPECT_EQ(0, mainWindow.Messages(ID_NEW_FRAME)[0].value);

    // The frame is still processed, so RunCycle returns true, but the ring index stays where it
    // was.
    TheProject.viewedCameraId = 6;
    ASSERT_TRUE(g.RunCycle());
    EXPECT_EQ(0, TheProject.cameraViewIndex);

    TheProject.viewedCameraId = 5;
    // 1200000 ms is exactly 20 minutes after the request, and that already counts as too late.
    clock.Advance(1200000);
    ASSERT_TRUE(g.RunCycle());
    EXPECT_EQ(0, TheProject.cameraViewIndex) << "no view request for 20 minutes";
    // The count covers the whole test: the one message is from the first cycle.
    EXPECT_EQ(1u, mainWindow.Messages(ID_NEW_FRAME).size());
}

TEST_F(GrabThreadTest, ThreadPollsUntilDeleted)
{
    LPRThread* lane = QueueOnlyLane(1, "L1", 0, 0, 1000, 1000);
    GrabThread& g = Grab();
    g.Run();
    while (lane->QueuedPackages() < 3) std::this_thread::yield();
    // Delete returns once the polling has ended, so the number of GetFrame calls taken after it
    // has to stay the same.
    g.Delete();
    const size_t polls = FakeJournal::CallsOf("camera", "GetFrame").size();
    std::this_thread::yield();
    EXPECT_EQ(polls, FakeJournal::CallsOf("camera", "GetFrame").size());
}
