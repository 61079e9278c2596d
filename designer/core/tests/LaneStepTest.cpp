/*
 * Runs whole lane steps on made-up crops and checks what reaches the plate reader, the trigger,
 * the integrator, the log, the overlay stream and the result ring. A test sets up the lane in
 * TheProject, scripts the answers through FakeScript, resets a LaneStep and sends it crops; the
 * calls it made are then read from FakeJournal, Results() or the project itself. The search
 * window, the seed box and the motion background carry over from one step to the next, so the
 * order of the steps within a test matters. Time stands still unless a test advances the manual
 * clock.
 */
#include <filesystem>
#include <opencv2/core.hpp>
#include "LaneStep.h"
#include "LprCsvLog.h"
#include "PipelineFixture.h"

namespace {
// The score is a sum over the characters, and the step divides it by the plate's length: 497 for
// seven characters gives the average 71 seen in the reports.
FakeRead MakeRead(const std::string& plate, int score, int x, int y, int w, int h, int charHeight = 18)
{
    FakeRead r;
    r.plate = plate;
    r.score = score;
    r.rect[0] = x; r.rect[1] = y; r.rect[2] = w; r.rect[3] = h;
    r.charHeight = charHeight;
    r.info = "<PERC>88<\\PERC>";
    return r;
}

// A queued crop as the queue makes it: the package owns a copy of the pixels.
struct Package {
    // The step may turn the image grey, so the destructor frees whatever the package holds once
    // the step is over.
    LPRPackage p;
    Package(int w, int h, cv::Scalar rgb)
    {
        // cv::Mat takes rows before columns, hence h first. The scalar fills the channels as red,
        // green, blue.
        p.image = new cv::Mat(h, w, CV_8UC3, rgb);
        p.plate = "unknown";
    }
    ~Package() { delete p.image; }
};

class LaneStepTest : public PipelineFixture {
protected:
    // The base class goes first, because adding the integrator and fetching the reader plugin use
    // the project it prepares.
    void SetUp() override
    {
        PipelineFixture::SetUp();
        AddIntegrator(1, "Int1");
        lpr = TheProject.lprManager.GetLPRPlugin("FakeLPR");
        ASSERT_NE(nullptr, lpr);
    }
    void TearDown() override
    {
        // The test owns the plugin it fetched and deletes it before the base class takes the
        // project down.
        delete lpr;
        PipelineFixture::TearDown();
    }
    // A trigger that always answers state.
    void UseTrigger(Lane& lane, int state)
    {
        Trigger t;
        t.id = 1;
        t.name = "T1";
        t.plugin = TheProject.triggerManager.CreaTriggerPlugin("FakeTrigger");
        ASSERT_NE(nullptr, t.plugin);
        TheProject.triggers.Add(t);
        // A lane finds its trigger by name. Without this line the lane would have no trigger and
        // the motion detector would choose the window.
        lane.trigname = "T1";
        FakeScript::SetTriggerState(state);
    }
    void Step(LaneStep& step, int w = 320, int h = 240, cv::Scalar rgb = cv::Scalar(90, 90, 90))
    {
        Package pk(w, h, rgb);
        step.Process(pk.p);
    }

    LPRPlugin* lpr = nullptr;
    // Overlay pacing is measured on this clock, so the results do not depend on how fast the test
    // runs.
    ManualClock clock{1000};
};
}

TEST_F(LaneStepTest, TriggerStateZeroGivesNoReadButOneEmptyReport)
{
    Lane& lane = AddLane(1, "L1");
    UseTrigger(lane, 0);
    // This read would be accepted at an average of 71, so its absence below is due to the trigger
    // alone.
    FakeScript::SetLprReads({MakeRead("AB123CD", 497, 10, 10, 100, 30)});
    LaneStep step(1, 0, 0, lpr, false, clock);
    step.Reset(clock.Tick());
    Step(step);
    EXPECT_TRUE(FakeJournal::CallsOf("lpr", "ProcessFrame").empty());
    // The fields are plate, x, y, width, height, character height, -1, average and info. An empty
    // report has a single space as its plate, which makes the two leading blanks.
    EXPECT_EQ((std::vector<std::string>{"  0 0 0 0 0 -1 0 NOPAR"}), Results());
    std::vector<std::string> trig;
    for (const FakeCall& c : FakeJournal::CallsOf("trigger"))
        trig.push_back(c.op);
    // The trigger sees the frame and the pin states before it is asked for its state.
    EXPECT_EQ((std::vector<std::string>{"ProcessFrame", "SetPinStates", "GetTriggerState"}), trig);
    // The integrator is still handed the frame when the trigger forbids reading.
    EXPECT_EQ("320x240 d8 L1 Place L1", FakeJournal::CallsOf("integrator", "ProcessFrame").at(0).args);
}

// The limit itself is refused: 280 / 7 = 40 is dropped, while 287 / 7 = 41 is kept. A negative
// character height does not stop a read.
TEST_F(LaneStepTest, OnlyReadsAveragingAbove40AreLoggedAndReported)
{
    Lane& lane = AddLane(1, "L1");
    lane.CreateLogs = 1;
    UseTrigger(lane, 1);
    FakeScript::SetLprReads({MakeRead("AB123CD", 280, 1, 2, 50, 20), MakeRead("EF456GH", 287, 3, 4, 60, 20),
                             MakeRead("IJ789KL", 497, 5, 6, 70, 20, -4)});
    LaneStep step(1, 0, 0, lpr, false, clock);
    step.Reset(clock.Tick());
    Step(step);
    // the window of a crop without margins: (0, 0, 316, 238)
    EXPECT_EQ("316x238 c1", FakeJournal::CallsOf("lpr", "ProcessFrame").at(0).args);
    EXPECT_EQ((std::vector<std::string>{"EF456GH 3 4 60 20 18 -1 41 <PERC>88<\\PERC>",
                                        "IJ789KL 5 6 70 20 -4 -1 71 <PERC>88<\\PERC>"}),
              Results());
    // The log is named after the wall clock date, not the manual clock.
    const std::string log = ReadFile(tmp.path() + "/LPR_Logs/" +
                                     std::string(LprLogFileName("L1", wxDateTime::Now()).utf8_str()));
    // The search starts at the semicolon after the time stamp, since that part differs from run to
    // run. The 88 is taken from the PERC element of the info text.
    EXPECT_NE(std::string::npos, log.find(";EF456GH;18;1;NORES;NORES;NORES;0;0;88;NORES\n"));
    EXPECT_NE(std::string::npos, log.find(";IJ789KL;-4;"));
    EXPECT_EQ(std::string::npos, log.find("AB123CD"));
    // results are cleared at the end of every step
    EXPECT_EQ(0, lpr->GetResultCount());
}

// The averages are 50, 71 and 71. A later read must be strictly better to replace the seed, so
// BBBBBBB stays ahead of CCCCCCC.
TEST_F(LaneStepTest, BestReadSeedsTheNextWindowAndBoxesMoveIntoCropPixels)
{
    Lane& lane = AddLane(1, "L1");
    UseTrigger(lane, 1);
    // equal best averages: the first one seeds
    FakeScript::SetLprReads({MakeRead("AAAAAAA", 350, 40, 50, 100, 30), MakeRead("BBBBBBB", 497, 10, 20, 100, 30),
                             MakeRead("CCCCCCC", 497, 200, 150, 80, 30)});
    LaneStep step(1, 10, 10, lpr, false, clock);
    step.Reset(clock.Tick());
    Step(step);
    ASSERT_TRUE(step.seedValid());
    EXPECT_EQ((std::vector<int>{10, 20, 100, 30}), std::vector<int>(step.seedBox(), step.seedBox() + 4));
    EXPECT_EQ(3u, Results().size());   // every accepted read is reported

    // next package: window (10 - 32 -> 1, 20 - 24 -> 1, 164, 78); reads move by (1, 1)
    FakeJournal::Clear();
    FakeScript::SetLprReads({MakeRead("DDDDDDD", 497, 5, 6, 50, 20)});
    Step(step);
    EXPECT_EQ(1, step.lastWindow().x);
    EXPECT_EQ(1, step.lastWindow().y);
    // The margins are a tenth of the 320 x 240 crop, 32 and 24, added on both sides: 100 + 64 =
    // 164 and 30 + 48 = 78. Moving the corner up to 1 does not shorten the window.
    EXPECT_EQ(164, step.lastWindow().w);
    EXPECT_EQ(78, step.lastWindow().h);
    EXPECT_EQ("164x78 c1", FakeJournal::CallsOf("lpr", "ProcessFrame").at(0).args);
    EXPECT_EQ((std::vector<std::string>{"DDDDDDD 6 7 50 20 18 -1 71 <PERC>88<\\PERC>"}), Results());

    // a package without accepted read drops the seed: whole crop again (with a trigger)
    FakeScript::SetLprReads({});
    Step(step);
    EXPECT_FALSE(step.seedValid());
    // A second step is needed, since the seed is dropped only after its step has already chosen a
    // window.
    Step(step);
    EXPECT_EQ(0, step.lastWindow().x);
    EXPECT_EQ(316, step.lastWindow().w);
}

TEST_F(LaneStepTest, WithoutTriggerTheMotionDetectorChoosesTheWindow)
{
    AddLane(1, "L1");   // "No Trigger" names no trigger
    FakeScript::SetLprReads({});
    LaneStep step(1, 20, 20, lpr, false, clock);
    step.Reset(clock.Tick());
    // The step keeps this black frame as background, so the moving frame must go to the same
    // LaneStep.
    Step(step, 640, 480, cv::Scalar(0, 0, 0));
    // the first frame is the background: nothing moves, the window has no width, no read
    EXPECT_LT(step.lastWindow().w, 0);
    EXPECT_TRUE(FakeJournal::CallsOf("lpr", "ProcessFrame").empty());
    // A step that skips reading for lack of motion still sends its one empty report.
    EXPECT_EQ(1u, Results().size());

    Package moving(640, 480, cv::Scalar(0, 0, 0));
    (*moving.p.image)(cv::Rect(200, 120, 102, 62)).setTo(cv::Scalar(200, 200, 200));
    step.Process(moving.p);
    // The window covers the whole patch with room to spare: x from 160 to 308 around 200 to 302,
    // and y from 80 to 190 around 120 to 182.
    EXPECT_EQ(160, step.lastWindow().x);
    EXPECT_EQ(80, step.lastWindow().y);
    EXPECT_EQ(148, step.lastWindow().w);
    EXPECT_EQ(110, step.lastWindow().h);
    EXPECT_EQ("148x110 c1", FakeJournal::CallsOf("lpr", "ProcessFrame").at(0).args);
}

TEST_F(LaneStepTest, CropsAreRgbAndTurnGreyByRgbWeights)
{
    AddLane(1, "L1");
    LaneStep step(1, 0, 0, lpr, false, clock);
    step.Reset(clock.Tick());
    // The weights are 0.299, 0.587 and 0.114, so pure red gives 0.299 * 255 = 76. If the channels
    // were taken as blue, green, red, the first two rows would swap their values.
    struct Case { cv::Scalar rgb; int grey; } cases[] = {
        {cv::Scalar(255, 0, 0), 76},    // red
        {cv::Scalar(0, 0, 255), 29},    // blue
        {cv::Scalar(0, 255, 0), 150},   // green
    };
    for (const Case& c : cases) {
        Package pk(64, 48, c.rgb);
        step.Process(pk.p);
        // The package's own image is checked, because the step leaves it in grey with one channel.
        ASSERT_EQ(CV_8UC1, pk.p.image->type());
        EXPECT_EQ(c.grey, pk.p.image->at<unsigned char>(5, 5)) << c.rgb;
    }
}

TEST_F(LaneStepTest, SceneOnlyLaneReportsOnlyScenesItsIntegratorWants)
{
    Lane& lane = AddLane(1, "L1");
    UseTrigger(lane, 1);
    FakeScript::SetLprReads({MakeRead("AB123CD", 497, 5, 6, 70, 20)});
    // The true marks the lane as scene-only.
    LaneStep step(1, 0, 0, lpr, true, clock);
    step.Reset(clock.Tick());
    Step(step);
    EXPECT_TRUE(Results().empty()) << "an accepted read of a scene-only lane is not reported";
    // The frame goes out with a view mark in place of the lane's place text.
    EXPECT_EQ("320x240 d8 L1 <VIEWMARK>", FakeJournal::CallsOf("integrator", "ProcessFrame").at(0).args);

    FakeScript::SetLprReads({});
    Step(step);
    EXPECT_TRUE(Results().empty());
    // Neither a read nor a step without one was reported so far; once the integrator asks for
    // scenes, the same empty step yields a report.
    FakeScript::SetWantsSceneReports(1);
    Step(step);
    EXPECT_EQ((std::vector<std::string>{"  0 0 0 0 0 -1 0 NOPAR"}), Results());
}

// No lane is added, but the fixture's integrator is there, so its silence comes from the missing
// lane.
TEST_F(LaneStepTest, MissingLaneReadsAndReportsNothing)
{
    FakeScript::SetLprReads({MakeRead("AB123CD", 497, 5, 6, 70, 20)});
    LaneStep step(99, 0, 0, lpr, false, clock);
    step.Reset(clock.Tick());
    Step(step);
    EXPECT_TRUE(FakeJournal::CallsOf("lpr", "ProcessFrame").empty());
    EXPECT_TRUE(FakeJournal::CallsOf("integrator", "ProcessFrame").empty());
    EXPECT_TRUE(FakeJournal::CallsOf("integrator", "ProcessResult").empty());
}

TEST_F(LaneStepTest, OverlayStreamIsPacedAndSized)
{
    Lane& lane = AddLane(1, "L1");
    lane.port = 8080;
    lane.FPS = 10;          // 100 ms
    lane.FrameDim = 1;
    lane.bitrate = 500000;
    UseTrigger(lane, 1);
    FakeScript::SetLprReads({MakeRead("AB123CD", 497, 5, 6, 70, 20)});
    LaneStep step(1, 0, 0, lpr, false, clock);
    step.Reset(clock.Tick());

    Step(step);   // server down: no stream at all
    EXPECT_TRUE(net.Calls().empty());

    net.registry.SetServerRunning(true);
    auto client = std::make_shared<CountingClient>();
    for (int i = 0; i < 5; ++i) {   // five packages within 40 ms: one overlay frame
        Step(step);
        // The client can attach only after the first step, which is what registers the stream.
        if (i == 0) {
            ASSERT_TRUE(net.registry.AttachClient("L1", client));
        }
        clock.Advance(10);
    }
    // Five steps register the stream once, and the lane's bitrate is passed on.
    EXPECT_EQ((std::vector<std::string>{"Add L1 500000"}), net.CallsStarting("Add"));
    EXPECT_EQ((std::vector<std::string>{"Push L1 160x120"}), net.CallsStarting("Push"));
    EXPECT_EQ((std::vector<std::string>{"Size L1 160x120"}), net.CallsStarting("Size"));
    EXPECT_EQ(0, client->frames.load()) << "the first frame went out before a client came";
    // The loop has already moved the clock by 50 ms, so the next step comes 150 ms after the first
    // frame and is past the 100 ms spacing.
    clock.Advance(100);
    Step(step);
    EXPECT_EQ(1, client->frames.load());
    EXPECT_EQ(160, client->width.load());

    // a stream that vanished from the server is registered again
    net.registry.RemoveLiveStream("L1");
    clock.Advance(100);
    Step(step);
    // Counts both registrations, the first one and the one made after the removal.
    EXPECT_EQ(2u, net.CallsStarting("Add").size());
}

TEST_F(LaneStepTest, ShownLaneFillsTheResultRing)
{
    Lane& lane = AddLane(1, "L1");
    UseTrigger(lane, 1);
    std::vector<FakeRead> eleven;
    // One read more than a ring slot can hold: all eleven are reported, but only PLATE0 to PLATE9
    // are stored.
    for (int i = 0; i < 11; ++i)
        eleven.push_back(MakeRead("PLATE" + std::to_string(i), 497, i, 2 * i, 40, 12, 10 + i));
    FakeScript::SetLprReads(eleven);
    TheProject.shownLaneId = 1;
    TheProject.laneResultIndex = 2;
    LaneStep step(1, 0, 0, lpr, false, clock);
    step.Reset(clock.Tick());
    Step(step);
    EXPECT_EQ(11u, Results().size());
    // The step filled slot 2 and the index wrapped to 0, so the ring has three slots.
    EXPECT_EQ(0, TheProject.laneResultIndex);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(1, TheProject.laneResultUsed[2][j]) << j;
    EXPECT_EQ("PLATE9", TheProject.laneResultPlates[2][9]);
    EXPECT_EQ(19, TheProject.laneResultHeights[2][9]);
    EXPECT_EQ(cv::Rect(3, 6, 40, 12), TheProject.laneResultBoxes[2][3]);
    const cv::Mat& shown = TheProject.laneResultRing[2];
    ASSERT_EQ(CV_8UC3, shown.type());
    // Pixels are addressed by row, then column. Row 0 lies on the window's top edge and is painted
    // 128, while (100, 100) inside it keeps the crop's 90.
    EXPECT_EQ(cv::Vec3b(128, 128, 128), shown.at<cv::Vec3b>(0, 100)) << "the search window is drawn";
    EXPECT_EQ(cv::Vec3b(90, 90, 90), shown.at<cv::Vec3b>(100, 100));
    ASSERT_EQ(1u, mainWindow.Messages(ID_NEW_FRAME).size());
    EXPECT_EQ(1, mainWindow.Messages(ID_NEW_FRAME)[0].value);

    // another lane shown: no ring, no message
    TheProject.shownLaneId = 2;
    Step(step);
    EXPECT_EQ(1u, mainWindow.Messages(ID_NEW_FRAME).size());
    EXPECT_EQ(0, TheProject.laneResultIndex);
}
