// Saving and loading a whole project's record files, with the fake plug-ins as instances.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "FakeControl.h"
#include "Project.h"
#include "RecordCodec.h"
#include "TestSupport.h"

namespace {

class RecordFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        LinkAllFakes(program.path());
        for (Project* p : {saved.get(), loaded.get()}) {
            p->SetStartFolder(program.wx());
            p->projectFolder = folder.wx();
            p->cameraManager.InitList();
            p->integratorManager.LoadPlugin();
            p->processorManager.LoadPlugin();
            p->boardManager.LoadPlugin();
            p->triggerManager.LoadPlugin();
        }
        FakeJournal::Clear();
    }
    std::string File(const char* name) const { return folder.file(name); }

    TempDir program;
    TempDir folder;
    LogCapture log;
    std::unique_ptr<Project> saved = std::make_unique<Project>();
    std::unique_ptr<Project> loaded = std::make_unique<Project>();
};

Lane FullLane(int id, const char* name)
{
    Lane l;
    l.place = "Harbour";
    l.name = name;
    l.id = id;
    l.X1 = 10; l.Y1 = 20; l.X2 = 900; l.Y2 = 950;
    l.shape = {{10, 20}, {900, 25}, {880, 950}, {15, 940}, {12, 500}};
    l.HMIN = 14; l.HMAX = 40; l.DROIX = 15; l.DROIY = 25; l.BufferLen = 12;
    l.port = 8091; l.AutoDiscovery = 1; l.FPS = 12; l.FrameDim = 1; l.bitrate = 750000; l.CreateLogs = 1;
    l.lprlib = "ViewMark"; l.camname = "Cam1"; l.trigname = "Trg1"; l.intname = "Int1"; l.UseTemplate = 0;
    return l;
}

void ExpectSameLane(const Lane& a, const Lane& b)
{
    EXPECT_EQ(a.place, b.place);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.X1, b.X1); EXPECT_EQ(a.Y1, b.Y1); EXPECT_EQ(a.X2, b.X2); EXPECT_EQ(a.Y2, b.Y2);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.HMIN, b.HMIN); EXPECT_EQ(a.HMAX, b.HMAX);
    EXPECT_EQ(a.DROIX, b.DROIX); EXPECT_EQ(a.DROIY, b.DROIY);
    EXPECT_EQ(a.BufferLen, b.BufferLen);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.AutoDiscovery, b.AutoDiscovery);
    EXPECT_EQ(a.FPS, b.FPS);
    EXPECT_EQ(a.FrameDim, b.FrameDim);
    EXPECT_EQ(a.bitrate, b.bitrate);
    EXPECT_EQ(a.CreateLogs, b.CreateLogs);
    EXPECT_EQ(a.lprlib, b.lprlib);
    EXPECT_EQ(a.camname, b.camname);
    EXPECT_EQ(a.trigname, b.trigname);
    EXPECT_EQ(a.intname, b.intname);
    EXPECT_EQ(a.UseTemplate, b.UseTemplate);
}

TEST_F(RecordFilesTest, EveryFieldOfEveryRecordSurvivesSaveAndLoad)
{
    Project& s = *saved;
    s.lanes.Add(FullLane(3, "North"));
    Lane boxOnly = FullLane(1, "South");
    boxOnly.shape.clear();
    boxOnly.X1 = 100; boxOnly.Y1 = 200; boxOnly.X2 = 300; boxOnly.Y2 = 400;
    s.lanes.Add(boxOnly);

    Camera cam;
    cam.name = "Cam1"; cam.settings = "<CAM>1<\\CAM>"; cam.id = 4; cam.port = 8092; cam.FrameDim = 2;
    cam.AutoDiscovery = 1; cam.FPS = 15; cam.bitrate = 64000; cam.sampling = 1;
    cam.plugin = s.cameraManager.CreateCamera("FakeCamera");
    s.cameras.Add(cam);
    Camera noPlugin = cam;
    noPlugin.name = "Dead"; noPlugin.plugin = nullptr;
    s.cameras.Add(noPlugin);
    Integrator in;
    in.name = "Int1"; in.settings = "S-int"; in.id = 6; in.OpMode = 1;
    in.plugin = s.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    s.integrators.Add(in);
    PostProcessor pp;
    pp.name = "Out1"; pp.settings = "S-pp"; pp.id = 2; pp.refIntegrator = "Int1";
    pp.plugin = s.processorManager.CreaProcessorPlugin("FakeProcessor");
    s.processors.Add(pp);
    s.AddBoard(8, "IO1", "FakeBoard", "S-board");
    s.AddTrigger(9, "Trg1", "FakeTrigger", "S-trg");

    s.SaveBoard();
    s.SaveCamera();
    s.SaveIntegrator();
    s.SaveProcessor();
    s.SaveLane();
    s.SaveTrigger();
    EXPECT_TRUE(log.warnings.empty());
    // The box-only lane got its corners in memory too.
    EXPECT_EQ(s.lanes[1].shape, (ShapeList{{100, 200}, {300, 200}, {300, 400}, {100, 400}}));

    Project& l = *loaded;
    l.siteSettings.placeName = "Dock";
    l.siteSettings.placeId = 77;
    FakeJournal::Clear();
    EXPECT_EQ(l.LoadTrigger(), 0);
    EXPECT_EQ(l.LoadIntegrator(), 0);
    EXPECT_EQ(l.LoadProcessor(), 0);
    EXPECT_EQ(l.LoadLane(), 0);
    EXPECT_EQ(l.LoadBoard(), 0);
    EXPECT_EQ(l.LoadCamera(), 0);

    ASSERT_EQ(l.lanes.GetCount(), 2u);
    ExpectSameLane(l.lanes[0], s.lanes[0]);
    ExpectSameLane(l.lanes[1], s.lanes[1]);

    ASSERT_EQ(l.cameras.GetCount(), 1u);   // the camera saved without an instance is dropped
    const Camera& c = l.cameras[0];
    EXPECT_EQ(c.name, "Cam1");
    EXPECT_EQ(c.settings, cam.settings);
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(c.port, 8092);
    EXPECT_EQ(c.FrameDim, 2);
    EXPECT_EQ(c.AutoDiscovery, 1);
    EXPECT_EQ(c.FPS, 15);
    EXPECT_EQ(c.bitrate, 64000);
    EXPECT_EQ(c.sampling, 0);
    ASSERT_NE(c.plugin, nullptr);
    EXPECT_EQ(FakeJournal::Ops("camera"), std::vector<std::string>{"SetSettings"});

    ASSERT_EQ(l.integrators.GetCount(), 1u);
    EXPECT_EQ(l.integrators[0].name, "Int1");
    EXPECT_EQ(l.integrators[0].settings, "S-int");
    EXPECT_EQ(l.integrators[0].id, 6);
    EXPECT_EQ(l.integrators[0].OpMode, 1);
    auto intSet = FakeJournal::CallsOf("integrator", "SetSettings");
    ASSERT_EQ(intSet.size(), 1u);
    EXPECT_EQ(intSet[0].args, "S-int<INTNAME>Int1<\\INTNAME>");
    EXPECT_EQ(FakeJournal::CallsOf("integrator", "Start").at(0).args, "6 Dock 77  ");

    ASSERT_EQ(l.processors.GetCount(), 1u);
    EXPECT_EQ(l.processors[0].name, "Out1");
    EXPECT_EQ(l.processors[0].settings, "S-pp");
    EXPECT_EQ(l.processors[0].id, 2);
    EXPECT_EQ(l.processors[0].refIntegrator, "Int1");
    EXPECT_EQ(FakeJournal::CallsOf("processor", "SetSettings").at(0).args, "S-pp");
    EXPECT_EQ(FakeJournal::CallsOf("processor", "Start").at(0).args, "2 Dock 77   ");

    ASSERT_EQ(l.boards.GetCount(), 1u);
    EXPECT_EQ(l.boards[0].name, "IO1");
    EXPECT_EQ(l.boards[0].settings, "S-board");
    EXPECT_EQ(l.boards[0].id, 8);
    ASSERT_EQ(l.triggers.GetCount(), 1u);
    EXPECT_EQ(l.triggers[0].name, "Trg1");
    EXPECT_EQ(l.triggers[0].settings, "S-trg");
    EXPECT_EQ(l.triggers[0].id, 9);
}

TEST_F(RecordFilesTest, FilesAreWrittenInTheNewestVersionWithPrivateModesForSettings)
{
    Project& s = *saved;
    s.SaveLane();
    EXPECT_EQ(s.SaveBoard(), 0);
    EXPECT_EQ(s.SaveCamera(), 0);
    EXPECT_EQ(ReadBytes(File("lanes.dat")), Bytes().i32(12).i32(0).data);
    EXPECT_EQ(ReadBytes(File("boards.dat")), Bytes().i32(2).i32(0).data);
    struct stat st;
    ASSERT_EQ(stat(File("cameras.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(stat(File("cameras.dat.tmp").c_str(), &st), 0);
}

TEST_F(RecordFilesTest, MissingFilesAreNoErrorAndDamagedFilesAddNothing)
{
    Project& l = *loaded;
    const int prototypes = FakeJournal::LiveObjects();
    EXPECT_EQ(l.LoadLane(), -1);
    EXPECT_EQ(l.LoadCamera(), -1);
    EXPECT_TRUE(log.warnings.empty());

    Bytes lanes;
    lanes.i32(12).i32(1).str("Cam").i32(1);   // cut inside the record
    WriteBytes(File("lanes.dat"), lanes.data);
    EXPECT_EQ(l.LoadLane(), -1);
    EXPECT_EQ(l.lanes.GetCount(), 0u);
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Cannot load ROIs file"});

    // A good first record and a damaged second one: nothing is created or started.
    Bytes cams;
    cams.i32(6).i32(2).i32(1).str("C1").str("FakeCamera").str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000)
        .i32(2).str("C2");
    WriteBytes(File("cameras.dat"), cams.data);
    EXPECT_EQ(l.LoadCamera(), -1);
    EXPECT_EQ(l.cameras.GetCount(), 0u);
    EXPECT_EQ(FakeJournal::LiveObjects(), prototypes);   // nothing was created
}

TEST_F(RecordFilesTest, ItemsWithoutAUsableTypeOrNameAreLeftOut)
{
    Bytes cams;
    cams.i32(6).i32(4);
    for (const char* t : {"../camera/FakeCamera", "", "FakeCamera"})
        cams.i32(1).str("Cam").str(t).str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000);
    cams.i32(2).str("../etc").str("FakeCamera").str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000);
    WriteBytes(File("cameras.dat"), cams.data);
    Bytes lanes;
    lanes.i32(3).i32(2);
    lanes.str("Cam").i32(1).str("I").str("Good").str("P").i32(0).i32(0).i32(9).i32(9).str("T").i32(0).i32(0).i32(0).i32(0);
    lanes.str("Cam").i32(2).str("I").str("a/b").str("P").i32(0).i32(0).i32(9).i32(9).str("T").i32(0).i32(0).i32(0).i32(0);
    WriteBytes(File("lanes.dat"), lanes.data);
    Bytes integrators;
    integrators.i32(2).i32(1).i32(1).str("I").str("/tmp/evil").str("S").i32(0);
    WriteBytes(File("integrators.dat"), integrators.data);
    Bytes triggers;
    triggers.i32(1).i32(1).i32(1).str("T").str("..").str("S");
    WriteBytes(File("triggers.dat"), triggers.data);

    Project& l = *loaded;
    EXPECT_EQ(l.LoadCamera(), 0);
    EXPECT_EQ(l.LoadLane(), 0);
    EXPECT_EQ(l.LoadIntegrator(), 0);
    EXPECT_EQ(l.LoadTrigger(), 0);
    ASSERT_EQ(l.cameras.GetCount(), 1u);
    EXPECT_EQ(l.cameras[0].name, "Cam");
    ASSERT_EQ(l.lanes.GetCount(), 1u);
    EXPECT_EQ(l.lanes[0].name, "Good");
    EXPECT_EQ(l.integrators.GetCount(), 0u);
    EXPECT_EQ(l.triggers.GetCount(), 0u);
    EXPECT_TRUE(log.HasWarning("Cannot found trigger plugin"));
    EXPECT_EQ(log.warnings.size(), 3u);   // the trigger and the two unusable names
}

TEST_F(RecordFilesTest, LoadingProcessorsStopsTheRunningOnesFirst)
{
    Project& l = *loaded;
    PostProcessor old;
    old.name = "Old"; old.id = 5;
    old.plugin = l.processorManager.CreaProcessorPlugin("FakeProcessor");
    l.processors.Add(old);
    FakeJournal::Clear();

    // A version that is not read: the old ones go all the same.
    WriteBytes(File("processors.dat"), Bytes().i32(0).i32(0).data);
    EXPECT_EQ(l.LoadProcessor(), 0);
    EXPECT_EQ(l.processors.GetCount(), 0u);
    EXPECT_EQ(FakeJournal::CallsOf("processor", "Stop").at(0).args, "Old 5");

    // A missing file leaves the list as it is.
    l.processors.Add(old);
    unlink(File("processors.dat").c_str());
    EXPECT_EQ(l.LoadProcessor(), -1);
    EXPECT_EQ(l.processors.GetCount(), 1u);

    WriteBytes(File("processors.dat"), Bytes().i32(2).i32(1).i32(7).str("New").str("FakeProcessor").str("S").str("I").data);
    FakeJournal::Clear();
    EXPECT_EQ(l.LoadProcessor(), 0);
    ASSERT_EQ(l.processors.GetCount(), 1u);
    EXPECT_EQ(l.processors[0].name, "New");
    auto calls = FakeJournal::Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, "Stop");
    EXPECT_EQ(calls[1].op, "SetSettings");
    EXPECT_EQ(calls[2].op, "Start");
}

TEST_F(RecordFilesTest, AFailedSaveKeepsTheOldFileAndWarns)
{
    Project& s = *saved;
    const std::string before = Bytes().i32(1).i32(0).data;
    WriteBytes(File("triggers.dat"), before);
    chmod(File("triggers.dat").c_str(), 0444);
    s.AddTrigger(1, "T", "FakeTrigger", "S");
    EXPECT_EQ(s.SaveTrigger(), -1);
    EXPECT_EQ(ReadBytes(File("triggers.dat")), before);
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Cannot save triggers file"});

    // A project folder that is not there: every saver warns, none throws.
    s.projectFolder = folder.wx() + "/missing";
    log.warnings.clear();
    s.SaveLane();
    EXPECT_EQ(s.SaveBoard(), -1);
    EXPECT_EQ(s.SaveCamera(), -1);
    EXPECT_EQ(s.SaveIntegrator(), -1);
    EXPECT_EQ(s.SaveProcessor(), -1);
    EXPECT_EQ(log.warnings, (std::vector<std::string>{"Cannot save lanes file", "Cannot save boards file",
                                                      "Cannot save cameras file", "Cannot save integrators file",
                                                      "Cannot save processors file"}));
}

}  // namespace
