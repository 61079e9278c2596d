// The project's lists: look-ups, ids, renames, removals, clearing, and loaded boards and triggers.
#include <gtest/gtest.h>
#include "FakeControl.h"
#include "Project.h"
#include "TestSupport.h"

namespace {

// Fields not given here keep the defaults of Lane. Without an integrator the lane's reference is
// an empty name.
Lane MakeLane(int id, const char* name, const char* camera, const char* integrator = "")
{
    Lane lane;
    lane.id = id;
    lane.name = name;
    lane.camname = camera;
    lane.intname = integrator;
    return lane;
}

class ProjectModelTest : public ::testing::Test {
protected:
    // Puts the fake libraries in place but scans nothing, so a test that needs plug-in instances
    // must call ScanAll first.
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        base = FakeJournal::LiveObjects();   // objects of earlier tests of this process
        LinkAllFakes(dir.path());
        project->SetStartFolder(dir.wx());
    }
    // Scans five kinds, not the lpr one, so five prototypes are alive afterwards. The journal is
    // cleared last to keep the scan's calls out of a test's expectations.
    void ScanAll()
    {
        project->cameraManager.InitList();
        project->integratorManager.LoadPlugin();
        project->processorManager.LoadPlugin();
        project->boardManager.LoadPlugin();
        project->triggerManager.LoadPlugin();
        FakeJournal::Clear();
    }
    int base = 0;
    TempDir dir;
    LogCapture log;
    // Each test has a project of its own, apart from the global one. Declared last, it is
    // destroyed first, while the folder and the log capture still exist.
    std::unique_ptr<Project> project = std::make_unique<Project>();
};

// The same ids go into all six lists, and their next ids must agree. The normal rule is the
// largest plus one with a floor of 1: {3, 7} gives 8, while {-5} would give -4 and so becomes 1.
// With INT32_MAX taken, {2, INT32_MAX, 1} gives 3, the first gap from 1 upwards.
TEST_F(ProjectModelTest, NextIdIsOneMoreThanTheLargestAndAtLeastOne)
{
    struct Case {
        std::vector<int> ids;
        int next;
    } cases[] = {{{}, 1}, {{3, 7}, 8}, {{7, 3}, 8}, {{-5}, 1}, {{0}, 1}, {{1, 1}, 2},
                 // Past the largest id a field holds: the smallest free one, never a wrap.
                 {{INT32_MAX}, 1}, {{2, INT32_MAX, 1}, 3}, {{INT32_MAX - 1}, INT32_MAX}};
    for (const Case& c : cases) {
        Project& p = *project;
        p.Clear();
        for (int id : c.ids) {
            p.lanes.Add(MakeLane(id, "l", "c"));
            Camera camera; camera.id = id; p.cameras.Add(camera);
            Board board; board.id = id; p.boards.Add(board);
            Integrator integrator; integrator.id = id; p.integrators.Add(integrator);
            PostProcessor processor; processor.id = id; p.processors.Add(processor);
            Trigger trigger; trigger.id = id; p.triggers.Add(trigger);
        }
        SCOPED_TRACE(c.next);
        EXPECT_EQ(p.GetNextLaneId(), c.next);
        EXPECT_EQ(p.GetNextCameraId(), c.next);
        EXPECT_EQ(p.GetNextBoardId(), c.next);
        EXPECT_EQ(p.GetNextIntegratorId(), c.next);
        EXPECT_EQ(p.GetNextPostProcessorId(), c.next);
        EXPECT_EQ(p.GetNextTriggerId(), c.next);
    }
}

// Look-ups are case-sensitive and the earliest entry wins: of two lanes named Gate, ids 4 and 5,
// the name finds 4, while id 5 still finds the second. A miss is -1 for an id and null for a
// pointer.
TEST_F(ProjectModelTest, LookUpsAreExactAndReturnTheFirstMatch)
{
    Project& p = *project;
    p.lanes.Add(MakeLane(4, "Gate", "Cam"));
    p.lanes.Add(MakeLane(5, "Gate", "Cam"));
    Camera camera; camera.id = 2; camera.name = "Cam"; p.cameras.Add(camera);
    Board board; board.id = 9; board.name = "IO"; board.settings = "s"; p.boards.Add(board);

    EXPECT_EQ(p.GetLaneIdByName("Gate"), 4);
    EXPECT_EQ(p.GetLaneIdByName("gate"), -1);
    EXPECT_EQ(p.GetLaneById(5), &p.lanes[1]);
    EXPECT_EQ(p.GetLaneById(6), nullptr);
    EXPECT_EQ(p.GetCameraIdByName("Cam"), 2);
    EXPECT_EQ(p.GetCameraIdByName("CAM"), -1);
    EXPECT_EQ(p.FindBoardByName("IO"), &p.boards[0]);
    EXPECT_EQ(p.FindBoardByName("--"), nullptr);

    // This getter returns a Board by value, so a miss needs a placeholder with id -1. Its name is
    // "--" when the board was asked for by name and empty when asked for by id; neither
    // placeholder is an entry of the list.
    Board copy = p.GetBoardByName("IO");
    EXPECT_EQ(copy.id, 9);
    EXPECT_EQ(copy.settings, "s");
    Board missing = p.GetBoardByName("Nope");
    EXPECT_EQ(missing.name, "--");
    EXPECT_EQ(missing.id, -1);
    EXPECT_EQ(missing.plugin, nullptr);
    Board missingById = p.GetBoardByIdCopy(1);
    EXPECT_EQ(missingById.id, -1);
    EXPECT_TRUE(missingById.name.empty());
    EXPECT_EQ(p.GetBoardByIdCopy(9).name, "IO");
}

// Lanes refer to cameras, integrators and triggers by name, and post-processors to integrators
// likewise. A rename must therefore change each reference to the old name, or the item would lose
// its users; references to other names stay as they are.
TEST_F(ProjectModelTest, RenamesCarryTheNewNameIntoTheReferences)
{
    Project& p = *project;
    Camera camera; camera.id = 1; camera.name = "CamA"; p.cameras.Add(camera);
    camera.id = 2; camera.name = "CamB"; p.cameras.Add(camera);
    Integrator integrator; integrator.id = 1; integrator.name = "Int1"; p.integrators.Add(integrator);
    p.lanes.Add(MakeLane(1, "L1", "CamA", "Int1"));
    p.lanes.Add(MakeLane(2, "L2", "CamB", "Int1"));
    p.lanes.Add(MakeLane(3, "L3", "CamA", "Int2"));
    PostProcessor processor; processor.id = 1; processor.refIntegrator = "Int1"; p.processors.Add(processor);
    processor.id = 2; processor.refIntegrator = "Other"; p.processors.Add(processor);

    EXPECT_TRUE(p.RenameCamera("CamA", "Entry"));
    EXPECT_EQ(p.cameras[0].name, "Entry");
    EXPECT_EQ(p.cameras[1].name, "CamB");
    EXPECT_EQ(p.lanes[0].camname, "Entry");
    EXPECT_EQ(p.lanes[1].camname, "CamB");
    EXPECT_EQ(p.lanes[2].camname, "Entry");

    EXPECT_TRUE(p.RenameIntegrator("Int1", "Main"));
    EXPECT_EQ(p.integrators[0].name, "Main");
    EXPECT_EQ(p.lanes[0].intname, "Main");
    EXPECT_EQ(p.lanes[1].intname, "Main");
    EXPECT_EQ(p.lanes[2].intname, "Int2");
    EXPECT_EQ(p.processors[0].refIntegrator, "Main");
    EXPECT_EQ(p.processors[1].refIntegrator, "Other");

    Trigger trigger; trigger.id = 1; trigger.name = "Loop"; p.triggers.Add(trigger);
    trigger.id = 2; trigger.name = "Beam"; p.triggers.Add(trigger);
    p.lanes[0].trigname = "Loop";
    p.lanes[1].trigname = "Beam";
    p.lanes[2].trigname = "Loop";
    EXPECT_TRUE(p.RenameTrigger("Loop", "Entry"));
    EXPECT_EQ(p.triggers[0].name, "Entry");
    EXPECT_EQ(p.triggers[1].name, "Beam");
    EXPECT_EQ(p.lanes[0].trigname, "Entry");
    EXPECT_EQ(p.lanes[1].trigname, "Beam");
    EXPECT_EQ(p.lanes[2].trigname, "Entry");

    // Unknown names change nothing, and the lock is free again afterwards.
    EXPECT_FALSE(p.RenameCamera("entry", "X"));
    // Lane 3 does name Int2, but no integrator in the list has that name: the rename fails and the
    // lane's reference stays.
    EXPECT_FALSE(p.RenameIntegrator("Int2", "X"));
    EXPECT_FALSE(p.RenameTrigger("entry", "X"));
    EXPECT_EQ(p.lanes[0].trigname, "Entry");
    EXPECT_EQ(p.lanes[2].intname, "Int2");
    EXPECT_EQ(p.cameras[0].name, "Entry");
    // A wxMutex is not recursive by default, so TryLock succeeds here just when the renames,
    // failed ones included, have released it. The lock taken by the check must be given back.
    EXPECT_EQ(p.recordsMutex.TryLock(), wxMUTEX_NO_ERROR);
    p.recordsMutex.Unlock();
}

// Lanes 1, 3 and 4 use CamA. The last two are neighbours, so a loop that removed lane 3 and then
// stepped on would skip lane 4.
TEST_F(ProjectModelTest, RemovingACameraRemovesExactlyItsLanesThenStopsAndReleasesIt)
{
    ScanAll();
    Project& p = *project;
    Camera camera;
    camera.id = 1; camera.name = "CamA"; camera.plugin = p.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(camera.plugin, nullptr);
    p.cameras.Add(camera);
    // Cleared, because the record reused for CamB would otherwise share the first camera's
    // instance.
    camera.id = 2; camera.name = "CamB"; camera.plugin = nullptr;
    p.cameras.Add(camera);
    p.lanes.Add(MakeLane(1, "L1", "CamA"));
    p.lanes.Add(MakeLane(2, "L2", "CamB"));
    p.lanes.Add(MakeLane(3, "L3", "CamA"));
    p.lanes.Add(MakeLane(4, "L4", "CamA"));

    p.RemoveCamera(3);   // no such camera
    EXPECT_EQ(p.cameras.GetCount(), 2u);
    EXPECT_EQ(p.lanes.GetCount(), 4u);

    p.RemoveCamera(1);
    ASSERT_EQ(p.cameras.GetCount(), 1u);
    EXPECT_EQ(p.cameras[0].name, "CamB");
    ASSERT_EQ(p.lanes.GetCount(), 1u);
    EXPECT_EQ(p.lanes[0].name, "L2");
    EXPECT_EQ(FakeJournal::Ops("camera"), (std::vector<std::string>{"Stop", "Release"}));
    // Five prototypes from ScanAll plus the removed camera's instance make 6: RemoveCamera ends
    // with Release and does not delete the object.
    EXPECT_EQ(FakeJournal::LiveObjects() - base, 6);   // stopped, not destroyed
    EXPECT_EQ(LanesMutex.TryLock(), wxMUTEX_NO_ERROR);
    LanesMutex.Unlock();

    p.RemoveCamera(2);   // without an instance: nothing to stop
    EXPECT_EQ(p.cameras.GetCount(), 0u);
    EXPECT_EQ(p.lanes.GetCount(), 0u);
}

// A removed item's plug-in gets Stop with the name and id of its record. Two post-processors share
// id 5, and one call must remove and stop both, in list order, while P3 with id 6 stays.
TEST_F(ProjectModelTest, RemovingOtherItemsStopsTheirInstancesWithNameAndId)
{
    ScanAll();
    Project& p = *project;
    Integrator integrator;
    integrator.id = 3; integrator.name = "Int"; integrator.plugin = p.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    p.integrators.Add(integrator);
    Trigger trigger;
    trigger.id = 4; trigger.name = "Trg"; trigger.plugin = p.triggerManager.CreaTriggerPlugin("FakeTrigger");
    p.triggers.Add(trigger);
    PostProcessor processor;
    processor.id = 5; processor.name = "P1"; processor.plugin = p.processorManager.CreaProcessorPlugin("FakeProcessor");
    p.processors.Add(processor);
    processor.name = "P2"; processor.plugin = p.processorManager.CreaProcessorPlugin("FakeProcessor");
    p.processors.Add(processor);
    processor.id = 6; processor.name = "P3"; processor.plugin = nullptr;
    p.processors.Add(processor);
    p.lanes.Add(MakeLane(1, "L1", "C", "Int"));

    p.RemoveIntegrator(3);
    p.RemoveTrigger(4);
    p.RemovePostProcessor(5);   // every processor with that id
    p.RemoveLane(1);
    p.RemoveLane(1);            // gone already: nothing happens

    EXPECT_EQ(p.integrators.GetCount(), 0u);
    EXPECT_EQ(p.triggers.GetCount(), 0u);
    ASSERT_EQ(p.processors.GetCount(), 1u);
    EXPECT_EQ(p.processors[0].name, "P3");
    EXPECT_EQ(p.lanes.GetCount(), 0u);
    EXPECT_EQ(FakeJournal::CallsOf("integrator", "Stop")[0].args, "Int 3");
    EXPECT_EQ(FakeJournal::CallsOf("trigger", "Stop")[0].args, "Trg 4");
    auto stops = FakeJournal::CallsOf("processor", "Stop");
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].args, "P1 5");
    EXPECT_EQ(stops[1].args, "P2 5");
}

// One entry goes into each list. A single sum is enough to check them, because counts are not
// negative and 0 means that each list is empty.
TEST_F(ProjectModelTest, ClearEmptiesEveryListAndTheRecentResults)
{
    Project& p = *project;
    p.lanes.Add(MakeLane(1, "L", "C"));
    p.cameras.Add(Camera());
    p.triggers.Add(Trigger());
    p.integrators.Add(Integrator());
    p.processors.Add(PostProcessor());
    p.boards.Add(Board());
    p.recentResults.push_back(LPRPackage());
    p.Clear();
    EXPECT_EQ(p.lanes.GetCount() + p.cameras.GetCount() + p.triggers.GetCount() + p.integrators.GetCount() +
                  p.processors.GetCount() + p.boards.GetCount(), 0u);
    EXPECT_TRUE(p.recentResults.empty());
}

TEST_F(ProjectModelTest, RemoveAtPastTheEndAssertsWithTheArraysNameAndKeepsTheElements)
{
    ArrayLane lanes;
    // Adds two copies, so 0 and 1 are valid and 2 is the first index past the end. In the empty
    // arrays below, index 0 is already out of range.
    lanes.Add(MakeLane(1, "L", "C"), 2);
    lanes.RemoveAt(2);
    ArrayPostProcessor processors;
    processors.RemoveAt(0);
    ArrayBoard boards;
    boards.RemoveAt(0);
    EXPECT_EQ(lanes.GetCount(), 2u);
    EXPECT_EQ(log.asserts, (std::vector<std::string>{"bad index in ArrayLane::RemoveAt()",
                                                      "bad index in ArrayPostProcessor::RemoveAt()",
                                                      "bad index in ArrayBoard::RemoveAt()"}));
}

// Copying a lane copies its thread pointer as it is but gives the shape its own points. Code that
// ends a thread must reckon with other copies of the lane that still hold the pointer.
TEST_F(ProjectModelTest, CopiesShareInstancesAndThreadsButNotShapes)
{
    Lane lane = MakeLane(1, "L", "C");
    lane.shape = ShapeFromBox(1, 2, 3, 4);
    // Just a recognisable address to compare; no thread stands behind it.
    lane.lprThread = reinterpret_cast<LPRThread*>(0x10);
    ArrayLane lanes;
    lanes.Add(lane);
    // Changes the source after Add: the stored lane must keep its old point.
    lane.shape[0].x = 99;
    EXPECT_EQ(lanes[0].shape, ShapeFromBox(1, 2, 3, 4));
    EXPECT_EQ(lanes[0].lprThread, lane.lprThread);
    ArrayLane copy = lanes;
    EXPECT_NE(&copy[0], &lanes[0]);
    EXPECT_EQ(copy[0].shape, lanes[0].shape);

    ShapeList shape = ShapeFromBox(100, 200, 300, 400);
    // The corners go round the box: x changes first, then y, then x goes back, so the third point
    // is (300, 400), opposite the first.
    EXPECT_EQ(shape, (ShapeList{{100, 200}, {300, 200}, {300, 400}, {100, 400}}));
    ShapeList target{{1, 1}};
    // The target starts with a point of its own to show that AssignShape replaces and does not
    // append; an empty source empties it.
    AssignShape(target, shape);
    EXPECT_EQ(target, shape);
    AssignShape(target, ShapeList());
    EXPECT_TRUE(target.empty());
    ClearShape(shape);
    EXPECT_TRUE(shape.empty());
}

// AddBoard returns the number of boards in the list, not an id: 1, then 2, then still 2 for an
// unknown type, which adds nothing and gives no warning. The second board repeats id 1, so a
// search by id would configure the first board again instead of the new one.
TEST_F(ProjectModelTest, AddBoardConfiguresAndStartsTheRecordItAppended)
{
    ScanAll();
    Project& p = *project;
    EXPECT_EQ(p.AddBoard(1, "IO1", "FakeBoard", "given"), 1);
    // Same id again, empty settings: this new board gets its own GetSettings, and starts.
    EXPECT_EQ(p.AddBoard(1, "IO2", "FakeBoard", ""), 2);
    EXPECT_EQ(p.AddBoard(2, "IO3", "Missing", "x"), 2);
    ASSERT_EQ(p.boards.GetCount(), 2u);
    EXPECT_NE(p.boards[0].plugin, p.boards[1].plugin);
    EXPECT_EQ(FakeJournal::Ops("board", 1), (std::vector<std::string>{"SetSettings", "Start"}));
    // Empty settings make AddBoard ask the new instance for its own before it sets them and starts
    // the board.
    EXPECT_EQ(FakeJournal::Ops("board", 2), (std::vector<std::string>{"GetSettings", "SetSettings", "Start"}));
    EXPECT_EQ(FakeJournal::CallsOf("board", "Start")[1].args, "IO2 1");
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_EQ(BoardsMutex.TryLock(), wxMUTEX_NO_ERROR);
    BoardsMutex.Unlock();
}

// Unlike AddBoard, this returns 0 for success and -1 for an unknown type, which also gives a
// warning and appends no record. Callers must not test the two results in the same way.
TEST_F(ProjectModelTest, AddTriggerAppliesSettingsStartsAndFilesOrWarns)
{
    ScanAll();
    Project& p = *project;
    EXPECT_EQ(p.AddTrigger(3, "T1", "FakeTrigger", "S"), 0);
    ASSERT_EQ(p.triggers.GetCount(), 1u);
    EXPECT_EQ(p.triggers[0].settings, "S");
    EXPECT_EQ(FakeJournal::Ops("trigger", 1), (std::vector<std::string>{"SetSettings", "Start"}));
    EXPECT_EQ(FakeJournal::CallsOf("trigger", "Start")[0].args, "T1 3");

    EXPECT_EQ(p.AddTrigger(4, "T2", "NoSuchTrigger", "S"), -1);
    EXPECT_EQ(p.triggers.GetCount(), 1u);
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Cannot found trigger plugin"});
}

}  // namespace
