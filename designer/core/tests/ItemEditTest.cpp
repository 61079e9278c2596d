// What every item pane shares: the halt around an edit, the name rule and the polygon box.
#include <memory>
#include <wx/log.h>

#include "BoardThread.h"
#include "CameraRunControl.h"
#include "GrabThread.h"
#include "LPRThread.h"
#include "NameRule.h"
#include "PeerProcess.h"
#include "PipelineFixture.h"
#include "ProjectHalt.h"

namespace {
// Holds back wxWidgets log output for the length of a test, on top of the shared pipeline set-up.
class ItemEditTest : public PipelineFixture {
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        // Names refused at load are logged; keep the log quiet and in this thread.
        logNull_.reset(new wxLogNull);
    }
    void TearDown() override
    {
        // Destroying the wxLogNull turns logging back on, before the base class takes the project
        // down.
        logNull_.reset();
        PipelineFixture::TearDown();
    }
    std::unique_ptr<wxLogNull> logNull_;
};
}

// Builds a project with a running board thread, lane and camera, halts it and resumes it. The
// three non-null checks before the halt matter: without them a thread that was never started would
// pass as stopped.
TEST_F(ItemEditTest, HaltStopsEverythingAndResumeRestartsAllButTheCameras)
{
    AddIntegrator(1, "Int1");
    AddLane(1, "Lane1");
    Camera& cam = AddCamera(1, "Cam1", 64, 48);
    cam.port = -1;
    ASSERT_GT(TheProject.AddBoard(1, "Board1", "FakeBoard", ""), 0);
    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    // The flag is set by hand next to CameraStart, so that its return to 0 in the halt can be
    // seen.
    cam.sampling = 1;
    CameraStart(cam, &mainWindow);
    ASSERT_NE(nullptr, cam.grabThread);
    ASSERT_NE(nullptr, TheProject.lanes[0].lprThread);
    ASSERT_NE(nullptr, TheProject.boardThread);

    TheProjectHalt().Halt();
    EXPECT_EQ(nullptr, TheProject.boardThread);
    EXPECT_EQ(nullptr, cam.grabThread);
    EXPECT_EQ(0, cam.sampling);
    EXPECT_EQ(nullptr, TheProject.lanes[0].lprThread);
    const std::vector<std::string> ops = FakeJournal::Ops("camera");
    // Guards the end() - 2 below, which would be undefined on a shorter list.
    ASSERT_GE(ops.size(), 2u);
    // The last two camera calls have to be Stop and then Release, so the plugin is stopped before
    // it is let go.
    EXPECT_EQ((std::vector<std::string>{"Stop", "Release"}), std::vector<std::string>(ops.end() - 2, ops.end()));
    // Halting posts no change message; the single one comes from Resume, after the edit.
    EXPECT_TRUE(mainWindow.Messages(ID_CONFIG_CHANGED).empty());

    // Drops the calls of the start and the halt, so that the empty journal below proves that
    // Resume made no camera call.
    FakeJournal::Clear();
    TheProjectHalt().Resume(&mainWindow);
    EXPECT_NE(nullptr, TheProject.boardThread);
    EXPECT_NE(nullptr, TheProject.lanes[0].lprThread);
    // The camera waits for the user's "Start Sampling".
    EXPECT_EQ(nullptr, cam.grabThread);
    EXPECT_EQ(0, cam.sampling);
    EXPECT_TRUE(FakeJournal::Ops("camera").empty());
    EXPECT_EQ(1u, mainWindow.Messages(ID_CONFIG_CHANGED).size());
}

// One item of each kind is in the project, since a new name has to differ from the names of all
// kinds, not just its own.
TEST_F(ItemEditTest, OneNameRuleForEveryKind)
{
    AddIntegrator(1, "Int1");
    AddLane(1, "Lane1");
    AddCamera(1, "Cam1", 64, 48);
    AddProcessor(1, "Proc1", "Int1");
    // Success is reported differently by these two: AddBoard returns a number above 0, AddTrigger
    // returns 0.
    ASSERT_GT(TheProject.AddBoard(1, "Board1", "FakeBoard", ""), 0);
    ASSERT_EQ(0, TheProject.AddTrigger(1, "Trig1", "FakeTrigger", ""));
    // The current field is the name that the edited item has now, and an empty problem means that
    // the name is accepted. "Cam1" passes for the camera already called Cam1 and fails for one
    // called Other. The messages use other words than the kinds: a Lane is called ROI and an
    // Integrator is called Lane.
    const struct {
        ItemKind kind;
        const wchar_t* name;
        const char* current;
        const char* problem;
    } cases[] = {
        {ItemKind::Camera, L"", "", "Camera name not specified"},
        {ItemKind::Camera, L"Cam 2", "", "Camera name cannot contain spaces"},
        {ItemKind::Camera, L"Lane1", "", "Camera name needs to be unique"},
        {ItemKind::Camera, L"Board1", "", "Camera name needs to be unique"},
        {ItemKind::Camera, L"Trig1", "", "Camera name needs to be unique"},
        {ItemKind::Camera, L"Proc1", "", "Camera name needs to be unique"},
        {ItemKind::Camera, L"Int1", "", "Camera name needs to be unique"},
        {ItemKind::Camera, L"cam1", "", ""},                     // case-sensitive
        {ItemKind::Camera, L"Cam1", "Cam1", ""},                 // its own unchanged name
        {ItemKind::Camera, L"Cam1", "Other", "Camera name needs to be unique"},
        {ItemKind::Camera, L"Cam\u20ac", "", ""},                // the euro sign is in Windows-1252
        {ItemKind::Camera, L"Cam\u4e2d", "", "Camera name not valid"},
        {ItemKind::Camera, L"a<\\VALUE>", "", "Camera name not valid"},
        {ItemKind::Camera, L"../x", "", "Camera name not valid"},
        {ItemKind::Camera, L"a/b", "", "Camera name not valid"},
        {ItemKind::Lane, L"a/b", "", "ROI Name not valid"},
        {ItemKind::Lane, L"Cam1", "", "ROI Name needs to be unique"},
        {ItemKind::Board, L"a/b", "", ""},                       // boards name no file or stream
        {ItemKind::Board, L"x<\\y", "", "Board name not valid"},
        {ItemKind::Trigger, L"", "", "Trigger name not specified"},
        {ItemKind::Integrator, L"Lane 2", "", "Lane name cannot contain spaces"},
        {ItemKind::PostProcessor, L"Trig1", "", "Post Processor name needs to be unique"},
    };
    for (const auto& c : cases) {
        const wxString name(c.name);
        EXPECT_EQ(c.problem, NameProblem(c.kind, name, c.current).ToStdString()) << name.utf8_str();
    }
}

TEST(ShapeBox, SmallestAndLargestOfAllPoints)
{
    ShapeBox b;
    // No points means no box, and the caller learns it from the result alone.
    EXPECT_FALSE(GetShapeBoundingBox({}, b));
    // A single point is a valid shape and gives a box of no width and no height.
    ASSERT_TRUE(GetShapeBoundingBox({{300, 400}}, b));
    EXPECT_EQ(300, b.x1);
    EXPECT_EQ(300, b.x2);
    EXPECT_EQ(400, b.y1);
    EXPECT_EQ(400, b.y2);
    // The corners may come from different points: x1 = 100 is from the third, y1 = 100 from the
    // first, and x2 and y2 from the second.
    ASSERT_TRUE(GetShapeBoundingBox({{500, 100}, {900, 700}, {100, 300}}, b));
    EXPECT_EQ(100, b.x1);
    EXPECT_EQ(100, b.y1);
    EXPECT_EQ(900, b.x2);
    EXPECT_EQ(700, b.y2);
}
