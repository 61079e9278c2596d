/*
 * Runs real LPRThreads with fake reader, integrator and trigger plugins, and checks how queued
 * crops are worked off and how a lane closes. Crops enter through AddLPRPackage, the thread takes
 * one per step, and the fakes write their calls to a journal that the tests read back. StepsDone
 * is the signal between the two sides: a test waits for it before it looks at results. Delete ends
 * the thread, and closing text on stdout is captured around that call.
 */
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include "LPRThread.h"
#include "PipelineFixture.h"

namespace {
class LPRThreadTest : public PipelineFixture {
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        // The integrator is there for the lanes' frames to go to; tests read its ProcessFrame
        // calls.
        AddIntegrator(1, "Int1");
    }
    // bufferLen is the number of crops the queue takes before it refuses more, so each test picks
    // it to suit its own adds.
    static LprThreadSettings Settings(int bufferLen)
    {
        LprThreadSettings s;
        s.bufferLen = bufferLen;
        s.minCharHeight = 12;
        s.maxCharHeight = 40;
        s.laneId = 1;
        s.laneName = "L1";
        return s;
    }
    // Waits (without a time limit of its own: ctest's applies) until pred holds.
    template <class Pred>
    static void WaitFor(Pred pred)
    {
        while (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Queues a plain grey RGB crop and returns 1 if it was taken or 0 if the queue was full. Tests
    // give crops different widths to tell them apart in the journal.
    static int Add(LPRThread& t, int w, int h)
    {
        std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 60);
        return t.AddLPRPackage(px.data(), w, h);
    }
    ManualClock clock;
};
}

TEST_F(LPRThreadTest, StepsQueuedCropsInOrderAndStopsItsPluginOnDelete)
{
    Lane& lane = AddLane(1, "L1");
    lane.UseTemplate = 1;
    LPRThread t(Settings(3), clock);
    // The crops are added before Run, so that no step can free a place and the fourth is sure to
    // find the queue of three full.
    EXPECT_EQ(1, Add(t, 32, 24));
    EXPECT_EQ(1, Add(t, 36, 24));
    EXPECT_EQ(1, Add(t, 40, 24));
    EXPECT_EQ(0, Add(t, 44, 24)) << "the newest crop is dropped when the queue is full";
    t.Run();
    // All three steps have to be done before Delete, which would otherwise leave the remaining
    // crops in the queue.
    WaitFor([&] { return t.StepsDone() == 3; });
    testing::internal::CaptureStdout();
    t.Delete();
    EXPECT_EQ("Close LPR PLUGIN\nLPR THREAD CLOSED\n", testing::internal::GetCapturedStdout());

    std::vector<std::string> frames;
    // The first five characters hold the size, such as "32x24", which is enough to show the order.
    for (const FakeCall& c : FakeJournal::CallsOf("integrator", "ProcessFrame")) frames.push_back(c.args.substr(0, 5));
    EXPECT_EQ((std::vector<std::string>{"32x24", "36x24", "40x24"}), frames);
    const std::vector<FakeCall> lpr = FakeJournal::CallsOf("lpr");
    ASSERT_GE(lpr.size(), 2u);
    EXPECT_EQ("Start", lpr.front().op);
    // The character heights 12 and 40 come from Settings.
    EXPECT_EQ("12 40 " + tmp.path() + "/templates.xml 1", lpr.front().args);
    EXPECT_EQ("Stop", lpr.back().op);
    EXPECT_EQ(0u, t.QueuedPackages());
    EXPECT_FALSE(t.sceneOnly());
}

TEST_F(LPRThreadTest, WithoutPluginTheLaneOnlyQueuesAndStopsSilently)
{
    Lane& lane = AddLane(1, "L1");
    // A reader of this name cannot be loaded, so the thread has no plugin to step with.
    lane.lprlib = "NoSuchReader";
    LPRThread t(Settings(2), clock);
    t.Run();
    EXPECT_EQ(1, Add(t, 32, 24));
    EXPECT_EQ(1, Add(t, 32, 24));
    // Two crops fill the queue and nothing takes them out although Run was called, so the third is
    // refused.
    EXPECT_EQ(0, Add(t, 32, 24));
    testing::internal::CaptureStdout();
    t.Delete();
    // The closing lines belong to a lane with a plugin; here the stop prints nothing and both
    // crops stay queued.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(2u, t.QueuedPackages());
    EXPECT_TRUE(FakeJournal::CallsOf("lpr").empty());
    EXPECT_TRUE(FakeJournal::CallsOf("integrator", "ProcessFrame").empty());
}

TEST_F(LPRThreadTest, SceneOnlyPluginMarksTheLaneForItsLife)
{
    AddLane(1, "L1");
    FakeScript::SetLprStartResult(1);
    LPRThread t(Settings(2), clock);
    t.Run();
    // The crop is added after the reader has started, and its start result, 1, is what marks the
    // lane.
    WaitFor([&] { return !FakeJournal::CallsOf("lpr", "Start").empty(); });
    EXPECT_EQ(1, Add(t, 32, 24));
    WaitFor([&] { return t.StepsDone() == 1; });
    EXPECT_TRUE(t.sceneOnly());
    t.Delete();
    // The integrator still gets the frame of a scene-only lane, at the full 32 x 24.
    EXPECT_EQ("32x24 d8 L1 <VIEWMARK>", FakeJournal::CallsOf("integrator", "ProcessFrame").at(0).args);
}

TEST_F(LPRThreadTest, AnExceptionDropsThePackageAndTheLaneLivesOn)
{
    AddLane(1, "L1");
    FakeScript::SetLprThrows("cannot allocate");
    LPRThread t(Settings(5), clock);
    // Capturing starts before Run, because the first exception can come as soon as the thread
    // does.
    testing::internal::CaptureStderr();
    t.Run();
    EXPECT_EQ(1, Add(t, 32, 24));
    EXPECT_EQ(1, Add(t, 36, 24));
    // A step that ends in an exception is counted too; otherwise this wait would not end.
    WaitFor([&] { return t.StepsDone() == 2; });
    // Cleared after both failing steps are done, or the second crop might already pass and the log
    // check would prove less.
    FakeScript::SetLprThrows("");
    EXPECT_EQ(1, Add(t, 40, 24));
    WaitFor([&] { return t.StepsDone() == 3; });
    testing::internal::CaptureStdout();
    t.Delete();
    // Ends the capture and throws the closing text away.
    testing::internal::GetCapturedStdout();
    // Logged once, however often it happens.
    EXPECT_EQ("Lane L1: package dropped: cannot allocate\n", testing::internal::GetCapturedStderr());
    std::vector<std::string> frames;
    for (const FakeCall& c : FakeJournal::CallsOf("lpr", "ProcessFrame")) frames.push_back(c.args.substr(0, 5));
    // The reader gets a frame 4 px narrower and 2 px lower than the crop: 32x24 arrives as 28x22.
    // All three reached it, the two that failed included.
    EXPECT_EQ((std::vector<std::string>{"28x22", "32x22", "36x22"}), frames);
    EXPECT_EQ(0u, t.QueuedPackages());
    EXPECT_EQ("Stop", FakeJournal::CallsOf("lpr").back().op);
}

TEST_F(LPRThreadTest, TwoLanesSharingATriggerNeverInterleaveTheirCalls)
{
    ASSERT_EQ(0, TheProject.AddTrigger(7, "Gate", "FakeTrigger", ""));
    AddLane(1, "L1").trigname = "Gate";
    AddLane(2, "L2").trigname = "Gate";
    // A queue of 40 holds all crops of its lane, since they are added before either thread runs.
    // Both lanes then have work at the same time and compete for the trigger.
    LprThreadSettings s1 = Settings(40), s2 = Settings(40);
    s2.laneId = 2;
    s2.laneName = "L2";
    LPRThread a(s1, clock), b(s2, clock);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(1, Add(a, 32, 24));
        ASSERT_EQ(1, Add(b, 48, 24));
    }
    a.Run();
    b.Run();
    WaitFor([&] { return a.StepsDone() == 40 && b.StepsDone() == 40; });
    testing::internal::CaptureStdout();
    a.Delete();
    b.Delete();
    testing::internal::GetCapturedStdout();
    // Each lane's frame, pin states and state query come as one block.
    std::vector<std::string> ops;
    for (const FakeCall& c : FakeJournal::CallsOf("trigger")) {
        if (c.op == "ProcessFrame" || c.op == "SetPinStates" || c.op == "GetTriggerState") ops.push_back(c.op);
    }
    // Two lanes with 40 packages and three calls each make 240. Asserted first, because the loop
    // reads ops[i + 2].
    ASSERT_EQ(ops.size(), 240u);
    for (size_t i = 0; i < ops.size(); i += 3) {
        EXPECT_EQ(ops[i], "ProcessFrame") << i;
        EXPECT_EQ(ops[i + 1], "SetPinStates") << i;
        EXPECT_EQ(ops[i + 2], "GetTriggerState") << i;
    }
}

TEST_F(LPRThreadTest, AStopDuringAStepFinishesThePackageThenCloses)
{
    AddLane(1, "L1");
    // Set before Run, so that the first package is sure to be held inside the reader.
    FakeScript::SetLprHold(true);
    LPRThread t(Settings(3), clock);
    EXPECT_EQ(1, Add(t, 32, 24));
    EXPECT_EQ(1, Add(t, 36, 24));
    t.Run();
    // Makes certain that the step is under way; a Delete before it could close the lane with no
    // package begun.
    WaitFor([] { return !FakeJournal::CallsOf("lpr", "Held").empty(); });
    testing::internal::CaptureStdout();
    // Called from a second thread because Delete blocks until the held step ends, and this thread
    // has to release it.
    auto stopped = std::async(std::launch::async, [&t] { t.Delete(); });
    // The stop is asked for while the step is inside the reader; it waits for the step.
    EXPECT_EQ(std::future_status::timeout, stopped.wait_for(std::chrono::milliseconds(100)));
    FakeScript::SetLprHold(false);
    stopped.wait();
    EXPECT_EQ("Close LPR PLUGIN\nLPR THREAD CLOSED\n", testing::internal::GetCapturedStdout());
    // The package in the step was finished and taken from the queue, the next one was not
    // begun, and the reader was stopped last.
    EXPECT_EQ(1u, t.StepsDone());
    EXPECT_EQ(1u, t.QueuedPackages());
    std::vector<std::string> lpr;
    for (const FakeCall& c : FakeJournal::CallsOf("lpr")) lpr.push_back(c.op);
    ASSERT_GE(lpr.size(), 4u);
    EXPECT_EQ("Start", lpr.front());
    EXPECT_EQ("Stop", lpr.back());
    EXPECT_EQ(1, std::count(lpr.begin(), lpr.end(), "ProcessFrame"));
    EXPECT_EQ(1u, FakeJournal::CallsOf("integrator", "ProcessFrame").size());
}

TEST(LaneRate, OneDecimalOfFramesPerSecond)
{
    // 12 frames in 30001 ms are 0.39999 per second, rounded to 0.4.
    EXPECT_EQ("Lane L1 FPS:0.4\n", FormatLaneRate("L1", 12, 30001));
    EXPECT_EQ("Lane Gate FPS:25.0\n", FormatLaneRate("Gate", 750, 30000));
    // No elapsed time gives 0.0 instead of a division by zero.
    EXPECT_EQ("Lane Gate FPS:0.0\n", FormatLaneRate("Gate", 5, 0));
}
