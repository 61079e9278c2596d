// Saving and loading a whole project's record files, with the fake plug-ins as instances.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/Cp1252.h"
#include "FakeControl.h"
#include "Project.h"
#include "RecordCodec.h"
#include "TestSupport.h"

namespace {

// Two projects share one program folder and one project folder. One saves and the other loads, so
// nothing but the files carries values between them.
class RecordFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The journal and the script outlive a test, so what the previous one left must go first.
        FakeJournal::Clear();
        FakeScript::Reset();
        // The fakes have to be in the program folder before the managers below load their plug-ins
        // from there.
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
        // Loading the plug-ins may have left entries; the tests count from an empty journal.
        FakeJournal::Clear();
    }
    std::string File(const char* name) const { return folder.file(name); }

    // Members are destroyed in reverse order, so the projects go first, while the folders and the
    // log capture still exist. Keep the projects last.
    TempDir program;
    TempDir folder;
    LogCapture log;
    std::unique_ptr<Project> saved = std::make_unique<Project>();
    std::unique_ptr<Project> loaded = std::make_unique<Project>();
};

// The fields that later file versions added get values that differ from the decoder's defaults,
// such as port 8091 against -1 and 12 frames per second against 10. A field that is lost on the
// way therefore shows up.
Lane FullLane(int id, const char* name)
{
    Lane l;
    l.place = "Harbour";
    l.name = name;
    l.id = id;
    l.X1 = 10; l.Y1 = 20; l.X2 = 900; l.Y2 = 950;
    // Five points that do not form the rectangle of the box, so a polygon rebuilt from X1 to Y2
    // would not compare equal.
    l.shape = {{10, 20}, {900, 25}, {880, 950}, {15, 940}, {12, 500}};
    l.HMIN = 14; l.HMAX = 40; l.DROIX = 15; l.DROIY = 25; l.BufferLen = 12;
    l.port = 8091; l.AutoDiscovery = 1; l.FPS = 12; l.FrameDim = 1; l.bitrate = 750000; l.CreateLogs = 1;
    l.lprlib = "ViewMark"; l.camname = "Cam1"; l.trigname = "Trg1"; l.intname = "Int1"; l.UseTemplate = 0;
    return l;
}

// Compares field by field, so that a failure names the field. A new Lane field has to be added
// here and in FullLane, or its loss goes unnoticed.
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
    // The second lane has a box but no polygon, which makes the saver derive the corners.
    Lane boxOnly = FullLane(1, "South");
    boxOnly.shape.clear();
    boxOnly.X1 = 100; boxOnly.Y1 = 200; boxOnly.X2 = 300; boxOnly.Y2 = 400;
    s.lanes.Add(boxOnly);

    Camera cam;
    cam.name = "Cam1"; cam.settings = "<CAM>1<\\CAM>"; cam.id = 4; cam.port = 8092; cam.FrameDim = 2;
    // The sampling flag is set on purpose although the record has no place for it; the load below
    // must give 0.
    cam.AutoDiscovery = 1; cam.FPS = 15; cam.bitrate = 64000; cam.sampling = 1;
    cam.plugin = s.cameraManager.CreateCamera("FakeCamera");
    s.cameras.Add(cam);
    // A copy without a plug-in instance. Saving it must neither fail nor warn, even though it will
    // not come back.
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
    // The loader passes the place to the plug-ins it starts, which is why Dock and 77 turn up in
    // the Start calls below.
    l.siteSettings.placeName = "Dock";
    l.siteSettings.placeId = 77;
    // From here on the journal holds only what the loads cause.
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
    // Not stored in the file, so the loaded camera has the default and not the 1 that was set
    // before saving.
    EXPECT_EQ(c.sampling, 0);
    ASSERT_NE(c.plugin, nullptr);
    // A loaded camera gets its settings and no other call; in particular it is not started, unlike
    // integrators and processors.
    EXPECT_EQ(FakeJournal::Ops("camera"), std::vector<std::string>{"SetSettings"});

    ASSERT_EQ(l.integrators.GetCount(), 1u);
    EXPECT_EQ(l.integrators[0].name, "Int1");
    EXPECT_EQ(l.integrators[0].settings, "S-int");
    EXPECT_EQ(l.integrators[0].id, 6);
    EXPECT_EQ(l.integrators[0].OpMode, 1);
    auto intSet = FakeJournal::CallsOf("integrator", "SetSettings");
    ASSERT_EQ(intSet.size(), 1u);
    // The plug-in is handed the settings with the integrator's name appended as a tag, while the
    // record keeps the plain S-int. Were the longer text stored in the record, each save and load
    // would add another tag.
    EXPECT_EQ(intSet[0].args, "S-int<INTNAME>Int1<\\INTNAME>");
    // The id, the place name and the place id come first. The blanks at the end belong to the
    // expected text and have to stay.
    EXPECT_EQ(FakeJournal::CallsOf("integrator", "Start").at(0).args, "6 Dock 77    ");

    ASSERT_EQ(l.processors.GetCount(), 1u);
    EXPECT_EQ(l.processors[0].name, "Out1");
    EXPECT_EQ(l.processors[0].settings, "S-pp");
    EXPECT_EQ(l.processors[0].id, 2);
    EXPECT_EQ(l.processors[0].refIntegrator, "Int1");
    // Processors get their settings unchanged, without a name tag.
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
    // An empty list is still written, as a file of version and zero count, instead of leaving no
    // file.
    EXPECT_EQ(ReadBytes(File("lanes.dat")), Bytes().i32(12).i32(0).data);
    EXPECT_EQ(ReadBytes(File("boards.dat")), Bytes().i32(2).i32(0).data);
    struct stat st;
    ASSERT_EQ(stat(File("cameras.dat").c_str(), &st), 0);
    // Camera settings can hold passwords, so only the owner may read or write the file. The mask
    // removes the file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file may stay next to the finished one.
    EXPECT_NE(stat(File("cameras.dat.tmp").c_str(), &st), 0);
}

TEST_F(RecordFilesTest, AnotherFolderIsWrittenAndReadWhileTheProjectFolderStays)
{
    TempDir other;
    saved->lanes.Add(FullLane(1, "L1"));
    // The folder argument counts for this call alone; the project folder must be the same
    // afterwards.
    saved->SaveLane(other.wx());
    EXPECT_EQ(saved->SaveBoard(other.wx()), 0);
    EXPECT_EQ(saved->SaveTrigger(other.wx()), 0);
    EXPECT_EQ(saved->SaveCamera(other.wx()), 0);
    EXPECT_EQ(saved->SaveIntegrator(other.wx()), 0);
    EXPECT_EQ(saved->SaveProcessor(other.wx()), 0);
    for (const char* name : {"lanes.dat", "boards.dat", "triggers.dat", "cameras.dat", "integrators.dat", "processors.dat"}) {
        struct stat st;
        EXPECT_EQ(stat(other.file(name).c_str(), &st), 0) << name;
        // Looks for the same name in the project folder too, because a saver that ignored its
        // argument would otherwise go unnoticed.
        EXPECT_NE(stat(File(name).c_str(), &st), 0) << name << " written into the project folder";
    }
    EXPECT_EQ(saved->projectFolder, folder.wx());

    EXPECT_EQ(loaded->LoadLane(), -1);   // the project folder has none
    EXPECT_EQ(loaded->LoadLane(other.wx()), 0);
    ASSERT_EQ(loaded->lanes.GetCount(), 1u);
    ExpectSameLane(saved->lanes[0], loaded->lanes[0]);
    EXPECT_EQ(loaded->projectFolder, folder.wx());
}

TEST_F(RecordFilesTest, MissingFilesAreNoErrorAndDamagedFilesAddNothing)
{
    Project& l = *loaded;
    // The managers already hold live plug-in objects, so the check below compares with this number
    // and not with zero.
    const int prototypes = FakeJournal::LiveObjects();
    // The result is -1 for a missing file as well as for a damaged one. What tells them apart is
    // the warning, which a missing file does not cause.
    EXPECT_EQ(l.LoadLane(), -1);
    EXPECT_EQ(l.LoadCamera(), -1);
    EXPECT_TRUE(log.warnings.empty());

    Bytes lanes;
    lanes.i32(12).i32(1).str("Cam").i32(1);   // cut inside the record
    WriteBytes(File("lanes.dat"), lanes.data);
    EXPECT_EQ(l.LoadLane(), -1);
    EXPECT_EQ(l.lanes.GetCount(), 0u);
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Cannot load ROIs file lanes.dat: it is damaged; it is kept as it is"});

    // A good first record and a damaged second one: nothing is created or started.
    Bytes cams;
    // The first camera is complete and its type exists. It must still not be created, which
    // requires decoding the whole file before making the first plug-in.
    cams.i32(6).i32(2).i32(1).str("C1").str("FakeCamera").str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000)
        .i32(2).str("C2");
    WriteBytes(File("cameras.dat"), cams.data);
    EXPECT_EQ(l.LoadCamera(), -1);
    EXPECT_EQ(l.cameras.GetCount(), 0u);
    EXPECT_EQ(FakeJournal::LiveObjects(), prototypes);   // nothing was created
}

// Files of a version that is not read and damaged files are named in a warning and left
// byte for byte by the saves of their kind; an export gets them as they were found.
TEST_F(RecordFilesTest, RecordFilesThatWereNotReadAreKeptAsTheyAreBySaves)
{
    // The pointers to members let one loop run the same steps for all six kinds. The bytes carry a
    // version number outside the range that the kind reads, such as 2 for lanes and 3 for boards.
    struct Case {
        const char* file;
        const char* kind;   // the start of the warning
        std::string bytes;
        int (Project::*load)(const wxString&);
        int (Project::*save)(const wxString&);
    } cases[] = {
        {"lanes.dat", "Cannot load ROIs file", Bytes().i32(2).i32(1).str("Cam").i32(1).str("I").data,
         &Project::LoadLane, &Project::SaveLane},
        {"boards.dat", "Cannot load boards file", Bytes().i32(3).i32(1).i32(1).str("B").data, &Project::LoadBoard,
         &Project::SaveBoard},
        {"triggers.dat", "Cannot load triggers file", Bytes().i32(2).i32(0).data, &Project::LoadTrigger,
         &Project::SaveTrigger},
        {"cameras.dat", "Cannot load cameras file", Bytes().i32(0).i32(1).str("C").data, &Project::LoadCamera,
         &Project::SaveCamera},
        {"integrators.dat", "Cannot load integrators file", Bytes().i32(-7).data, &Project::LoadIntegrator,
         &Project::SaveIntegrator},
        {"processors.dat", "Cannot load processors file", Bytes().i32(0).i32(3).data, &Project::LoadProcessor,
         &Project::SaveProcessor},
    };
    // Entry i belongs to entry i of the cases above, so both lists must keep the same order. The
    // versions here are readable ones; the fault lies behind them.
    const std::string damaged[] = {
        Bytes().i32(12).i32(1).str("Cam").i32(1).data,      // cut inside the record
        Bytes().i32(2).i32(1).i32(1).str("B").data,
        Bytes().i32(1).i32(2).i32(1).str("T").data,
        Bytes().i32(6).i32(1001).data,                       // more items than a site holds
        Bytes().i32(2).i32(1).i32(4).data,
        Bytes().i32(2).data,                                 // no count
    };
    TempDir other;
    for (size_t i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        for (const bool versionCase : {true, false}) {
            const std::string& bytes = versionCase ? c.bytes : damaged[i];
            SCOPED_TRACE(std::string(c.file) + (versionCase ? " of an unknown version" : " damaged"));
            // A new project for each run, because a project remembers between load and save that
            // it could not read a file. A reused one would carry that over from the run before.
            Project p;
            p.SetStartFolder(program.wx());
            p.projectFolder = folder.wx();
            WriteBytes(File(c.file), bytes);
            log.warnings.clear();
            // Both reasons give -1, and the text of the warning is what separates them.
            EXPECT_EQ((p.*c.load)(folder.wx()), -1);
            const std::string why = versionCase ? "this designer does not read its version" : "it is damaged";
            EXPECT_EQ(log.warnings, std::vector<std::string>{std::string(c.kind) + " " + c.file + ": " + why +
                                                             "; it is kept as it is"});
            // Keeping the file counts as success: the save returns 0 although it leaves the bytes
            // alone.
            EXPECT_EQ((p.*c.save)(folder.wx()), 0);
            EXPECT_EQ(ReadBytes(File(c.file)), bytes);
            // In another folder the save puts a copy of the unread bytes and not an empty list, so
            // an export does not lose the records.
            EXPECT_EQ((p.*c.save)(other.wx()), 0);
            EXPECT_EQ(ReadBytes(other.file(c.file)), bytes) << "exported as it was found";
            // Still the one warning from the load; neither save adds another.
            EXPECT_EQ(log.warnings.size(), 1u);
        }
    }
}

// Once the user has changed the items of the unread file's kind, replacing it is asked first.
TEST_F(RecordFilesTest, ChangedItemsReplaceAnUnreadFileOnlyWhenTheUserAgrees)
{
    Project& l = *loaded;
    // Version 1 is below the oldest lane version that is read, so the load fails and the file
    // counts as unread.
    const std::string unknown = Bytes().i32(1).i32(0).data;
    WriteBytes(File("lanes.dat"), unknown);
    ASSERT_EQ(l.LoadLane(), -1);
    std::vector<std::string> asked;
    bool agree = false;
    // The callback looks at agree each time it is asked, so changing the variable later changes
    // the answer to the next save.
    l.confirmReplaceUnread = [&](const wxString& name) {
        asked.push_back(name.ToStdString());
        return agree;
    };
    // The added lane is the change that makes the next save ask.
    l.lanes.Add(FullLane(3, "North"));
    // A refusal by the user is not an error: the result is 0 and the file stays.
    EXPECT_EQ(l.SaveLane(), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"lanes.dat"});
    EXPECT_EQ(ReadBytes(File("lanes.dat")), unknown) << "kept when the user says no";

    agree = true;
    EXPECT_EQ(l.SaveLane(), 0);
    // The earlier no is not remembered; the save asks again and this time gets a yes.
    EXPECT_EQ(asked.size(), 2u);
    std::vector<Lane> written;
    ASSERT_TRUE(DecodeLanes(ReadBytes(File("lanes.dat")), written));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, "North");

    // Replaced, the file is an ordinary one again: no more questions.
    l.lanes.Add(FullLane(4, "South"));
    EXPECT_EQ(l.SaveLane(), 0);
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_TRUE(DecodeLanes(ReadBytes(File("lanes.dat")), written));
    EXPECT_EQ(written.size(), 2u);
}

TEST_F(RecordFilesTest, ItemsWithoutAUsableTypeOrNameAreLeftOut)
{
    Bytes cams;
    cams.i32(6).i32(4);
    // Three cameras with a valid name and different types: a path, an empty string and a real
    // type. Only the last one can be loaded.
    for (const char* t : {"../camera/FakeCamera", "", "FakeCamera"})
        cams.i32(1).str("Cam").str(t).str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000);
    // The opposite case, a real type under a name that is a path.
    cams.i32(2).str("../etc").str("FakeCamera").str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000);
    WriteBytes(File("cameras.dat"), cams.data);
    Bytes lanes;
    lanes.i32(3).i32(2);
    // Version 3 records, the shortest that are read. The two lanes differ in their ids and names,
    // so only the name can cause the second one to be dropped.
    lanes.str("Cam").i32(1).str("I").str("Good").str("P").i32(0).i32(0).i32(9).i32(9).str("T").i32(0).i32(0).i32(0).i32(0);
    lanes.str("Cam").i32(2).str("I").str("a/b").str("P").i32(0).i32(0).i32(9).i32(9).str("T").i32(0).i32(0).i32(0).i32(0);
    WriteBytes(File("lanes.dat"), lanes.data);
    Bytes integrators;
    // An absolute path as the type, where the first camera has a relative one.
    integrators.i32(2).i32(1).i32(1).str("I").str("/tmp/evil").str("S").i32(0);
    WriteBytes(File("integrators.dat"), integrators.data);
    Bytes triggers;
    triggers.i32(1).i32(1).i32(1).str("T").str("..").str("S");
    WriteBytes(File("triggers.dat"), triggers.data);

    Project& l = *loaded;
    // Leaving out single items does not make a load fail; each of these files is sound, and the
    // result is 0 even where no item remains.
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
    // The cameras and the integrator with an unusable type are dropped without a warning, so they
    // do not count here.
    EXPECT_EQ(log.warnings.size(), 3u);   // the trigger and the two unusable names
}

TEST_F(RecordFilesTest, LoadingProcessorsStopsTheRunningOnesFirst)
{
    Project& l = *loaded;
    PostProcessor old;
    old.name = "Old"; old.id = 5;
    // The processor is put into the list by hand, so no Start is journalled for it; the load still
    // has to stop it.
    old.plugin = l.processorManager.CreaProcessorPlugin("FakeProcessor");
    l.processors.Add(old);
    FakeJournal::Clear();

    // A version that is not read: the old ones go all the same.
    WriteBytes(File("processors.dat"), Bytes().i32(0).i32(0).data);
    EXPECT_EQ(l.LoadProcessor(), -1);
    EXPECT_EQ(l.processors.GetCount(), 0u);
    EXPECT_TRUE(log.HasWarning("Cannot load processors file processors.dat: this designer does not read its version; "
                               "it is kept as it is"));
    // The stopped instance reports its own name and id, which shows that it was the old one.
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
    // The order matters: the old processor has to be stopped before the new one gets its settings
    // and starts, so that the two do not run at the same time. More calls may follow, hence the
    // lower bound on the count.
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
    // Read-only mode on the target must be enough to make the save fail, even though the folder
    // itself can be written.
    chmod(File("triggers.dat").c_str(), 0444);
    s.AddTrigger(1, "T", "FakeTrigger", "S");
    EXPECT_EQ(s.SaveTrigger(), -1);
    // A failed save must not leave a shortened or empty file behind.
    EXPECT_EQ(ReadBytes(File("triggers.dat")), before);
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Cannot save triggers file"});

    // A project folder that is not there: every saver warns, none throws.
    s.projectFolder = folder.wx() + "/missing";
    log.warnings.clear();
    // The result is not checked here; the first warning in the list below shows that the lanes
    // were not saved.
    s.SaveLane();
    EXPECT_EQ(s.SaveBoard(), -1);
    EXPECT_EQ(s.SaveCamera(), -1);
    EXPECT_EQ(s.SaveIntegrator(), -1);
    EXPECT_EQ(s.SaveProcessor(), -1);
    // Saving speaks of a lanes file, while the warnings on loading call the same file a ROIs file.
    EXPECT_EQ(log.warnings, (std::vector<std::string>{"Cannot save lanes file", "Cannot save boards file",
                                                      "Cannot save cameras file", "Cannot save integrators file",
                                                      "Cannot save processors file"}));
}

// A lane record of version 12 with the given box, heights, queue, stream values and shape.
struct LaneValues {
    // The order matters, since the cases fill the struct by position. The heights come before the
    // margins here but after them in the file; AddLaneRecord does the swap.
    int x1, y1, x2, y2, hmin, hmax, droix, droiy, buffer, port, fps, frameDim, bitrate;
    std::vector<ShapePoint> shape;
};

// Appends one record without a header, so the caller must first write the version and a count that
// matches its calls. The shape length is given in bytes, 8 for each point, and an empty shape
// gives 0.
void AddLaneRecord(Bytes& b, const char* name, const LaneValues& v)
{
    b.str("Cam").i32(1).str("I").str(name).str("P").i32(v.x1).i32(v.y1).i32(v.x2).i32(v.y2).str("T")
        .i32(v.droix).i32(v.droiy).i32(v.hmin).i32(v.hmax).i32(v.buffer).str("ViewMark").i32(1).i32(v.port)
        .i32(0).i32(v.fps).i32(v.frameDim).i32(0).i32(v.bitrate).i32(static_cast<int>(v.shape.size() * 8));
    for (const ShapePoint& p : v.shape) b.i32(p.x).i32(p.y);
}

TEST_F(RecordFilesTest, LoadedValuesAreBroughtIntoTheRangesALaneCanUse)
{
    // The smallest int is written as a difference because 2147483648 does not fit an int as a
    // literal.
    const int big = 0x7fffffff, small = -0x7fffffff - 1;
    // Two rules are at work. Box, heights, queue, frame rate and bit rate move to the nearest
    // limit: a HMAX of 100000 becomes 400 and a frame rate of 0 becomes 1. Margins, port and frame
    // size go back to a default instead: a DROIY of 301 becomes 20, port 70000 becomes -1 and
    // frame size 7 becomes 0.
    struct Case { const char* name; LaneValues stored; LaneValues loaded; } cases[] = {
        {"InRange", {10, 20, 900, 950, 14, 40, 15, 25, 12, 8091, 12, 1, 750000, {{10, 20}, {900, 950}, {10, 950}}},
         {10, 20, 900, 950, 14, 40, 15, 25, 12, 8091, 12, 1, 750000, {{10, 20}, {900, 950}, {10, 950}}}},
        // One flipped byte in the box; a queue and heights no lane can use.
        {"Flipped", {10, 20, 0x01000384, 950, 14, 100000, 15, 25, big, 8091, 12, 1, 750000, {}},
         {10, 20, 1000, 950, 14, 400, 15, 25, 50, 8091, 12, 1, 750000,
          {{10, 20}, {1000, 20}, {1000, 950}, {10, 950}}}},
        {"Extremes", {small, 0, big, 1000, big, small, -1, 301, -3, 70000, 0, 7, big,
                      {{-5000, 20000}, {big, small}, {500, 500}}},
         {0, 0, 1000, 1000, 200, 0, 20, 20, 0, -1, 1, 0, 20000000, {{0, 1000}, {1000, 0}, {500, 500}}}},
    };
    Bytes file;
    file.i32(12).i32(3);
    // The box runs from 0 to 1000. In Flipped, X2 is 900 with one byte changed, which makes
    // 16778116 and is cut to 1000. Its shape is empty, so the corners are made from the corrected
    // box and also reach 1000.
    for (const Case& c : cases) AddLaneRecord(file, c.name, c.stored);
    WriteBytes(File("lanes.dat"), file.data);

    Project& l = *loaded;
    EXPECT_EQ(l.LoadLane(), 0);
    ASSERT_EQ(l.lanes.GetCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Lane& lane = l.lanes[i];
        const LaneValues& e = cases[i].loaded;
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ((std::vector<int>{lane.X1, lane.Y1, lane.X2, lane.Y2}), (std::vector<int>{e.x1, e.y1, e.x2, e.y2}));
        EXPECT_EQ(lane.HMIN, e.hmin);
        EXPECT_EQ(lane.HMAX, e.hmax);
        EXPECT_EQ(lane.DROIX, e.droix);
        EXPECT_EQ(lane.DROIY, e.droiy);
        EXPECT_EQ(lane.BufferLen, e.buffer);
        EXPECT_EQ(lane.port, e.port);
        EXPECT_EQ(lane.FPS, e.fps);
        EXPECT_EQ(lane.FrameDim, e.frameDim);
        EXPECT_EQ(lane.bitrate, e.bitrate);
        // Points are limited one coordinate at a time and none is dropped: (-5000, 20000) becomes
        // (0, 1000).
        EXPECT_EQ(lane.shape, e.shape);
    }
    // One warning for each lane that was changed, naming it; the file stays as it was.
    EXPECT_EQ(log.warnings, (std::vector<std::string>{"Lane \"Flipped\": values out of range were brought into range",
                                                      "Lane \"Extremes\": values out of range were brought into range"}));
    // The correction happens in memory; loading does not write it back.
    EXPECT_EQ(ReadBytes(File("lanes.dat")), file.data);

    // A polygon of more points than a lane can use keeps the first ones.
    Bytes many;
    many.i32(12).i32(1);
    // The values of this lane lie within their ranges, so the number of points is the sole thing
    // to correct.
    LaneValues v{0, 0, 1000, 1000, 14, 40, 15, 25, 12, -1, 10, 0, 1000000, {}};
    // The coordinates stay below 1000 for all 5000 points, and each point differs from the others,
    // so the test can tell which ones were kept.
    for (int i = 0; i < 5000; ++i) v.shape.push_back({i % 1000, i / 5});
    AddLaneRecord(many, "Many", v);
    WriteBytes(File("lanes.dat"), many.data);
    l.lanes.Empty();
    EXPECT_EQ(l.LoadLane(), 0);
    ASSERT_EQ(l.lanes.GetCount(), 1u);
    ASSERT_EQ(l.lanes[0].shape.size(), 256u);
    // Point 255 is (255 % 1000, 255 / 5), that is (255, 51): the first 256 points stay in their
    // order, with no thinning out.
    EXPECT_EQ(l.lanes[0].shape[255], (ShapePoint{255, 51}));

    // Cameras: the stream values.
    Bytes cams;
    cams.i32(6).i32(2);
    cams.i32(1).str("C1").str("FakeCamera").str("S").i32(8092).i32(2).i32(1).i32(15).i32(64000);
    // Port and frame size fall back to -1 and 0, while the frame rate is cut to 60 and the bit
    // rate to 20000000.
    cams.i32(2).str("C2").str("FakeCamera").str("S").i32(-7).i32(9).i32(1).i32(100000).i32(big);
    WriteBytes(File("cameras.dat"), cams.data);
    log.warnings.clear();
    EXPECT_EQ(l.LoadCamera(), 0);
    ASSERT_EQ(l.cameras.GetCount(), 2u);
    EXPECT_EQ((std::vector<int>{l.cameras[0].port, l.cameras[0].FrameDim, l.cameras[0].FPS, l.cameras[0].bitrate}),
              (std::vector<int>{8092, 2, 15, 64000}));
    EXPECT_EQ((std::vector<int>{l.cameras[1].port, l.cameras[1].FrameDim, l.cameras[1].FPS, l.cameras[1].bitrate}),
              (std::vector<int>{-1, 0, 60, 20000000}));
    // One warning for the camera, although four of its values were changed; the sound one causes
    // none.
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Camera \"C2\": values out of range were brought into range"});
}

TEST_F(RecordFilesTest, TextTheFileCannotHoldRefusesThatSaveAndKeepsTheOldFile)
{
    Project& s = *saved;
    // Windows-1252 has ó but not ż, ł or ć, so one part of the word could be stored and the rest
    // could not.
    const wxString polish = wxString::FromUTF8("za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87");   // zażółć
    Camera cam;
    cam.name = "Gate cam"; cam.id = 1; cam.FPS = 10; cam.bitrate = 50000;
    cam.settings = "<PASSWORD>" + polish + "<\\PASSWORD>";
    cam.plugin = s.cameraManager.CreateCamera("FakeCamera");
    s.cameras.Add(cam);
    Lane lane = FullLane(1, "North");
    // The text sits in a different kind of field from item to item: settings, place, name and
    // referenced integrator. A check of the names alone would miss most of them.
    lane.place = polish;
    s.lanes.Add(lane);
    s.AddTrigger(2, "T" + polish, "FakeTrigger", "S");
    s.AddBoard(3, "B", "FakeBoard", polish);
    Integrator in;
    in.name = "Int"; in.settings = polish;
    in.plugin = s.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    s.integrators.Add(in);
    PostProcessor pp;
    pp.name = "Out"; pp.refIntegrator = polish;
    pp.plugin = s.processorManager.CreaProcessorPlugin("FakeProcessor");
    s.processors.Add(pp);

    const char* files[] = {"cameras.dat", "lanes.dat", "triggers.dat", "boards.dat", "integrators.dat",
                           "processors.dat"};
    // Marker texts instead of real records, so that even a write of an empty list would show.
    for (const char* f : files) WriteBytes(File(f), std::string("old ") + f);
    log.warnings.clear();
    // One item that cannot be stored refuses the whole file; the text is not saved with
    // replacement characters.
    EXPECT_EQ(s.SaveCamera(), -1);
    s.SaveLane();
    EXPECT_EQ(s.SaveTrigger(), -1);
    EXPECT_EQ(s.SaveBoard(), -1);
    EXPECT_EQ(s.SaveIntegrator(), -1);
    EXPECT_EQ(s.SaveProcessor(), -1);
    for (const char* f : files) EXPECT_EQ(ReadBytes(File(f)), std::string("old ") + f) << f;
    const std::string tail = "\" holds characters that the file cannot store";
    // The warning names the item and not the text that failed, so camera settings with a password
    // stay out of the log. The trigger shows the Polish letters because its name is itself the
    // text.
    EXPECT_EQ(log.warnings,
              (std::vector<std::string>{"Cannot save cameras.dat: \"Gate cam" + tail, "Cannot save lanes.dat: \"North" + tail,
                                        "Cannot save triggers.dat: \"T" + std::string(polish.utf8_str()) + tail,
                                        "Cannot save boards.dat: \"B" + tail, "Cannot save integrators.dat: \"Int" + tail,
                                        "Cannot save processors.dat: \"Out" + tail}));

    // Text Windows-1252 holds, the five bytes it leaves unassigned included, saves and comes
    // back byte for byte.
    const std::string bytes = "\x81\x8D\x8F\x90\x9D \x80\xE9\xFF";
    // Replacing the settings is enough for the camera file to save. The other kinds still hold the
    // Polish text, but each file is checked on its own.
    s.cameras[0].settings = wxString(Cp1252ToWide(bytes));
    log.warnings.clear();
    EXPECT_EQ(s.SaveCamera(), 0);
    EXPECT_TRUE(log.warnings.empty());
    // Searches the raw file, so two conversion errors that cancel each other out on loading would
    // still be found.
    EXPECT_NE(ReadBytes(File("cameras.dat")).find(bytes), std::string::npos);
    Project& l = *loaded;
    EXPECT_EQ(l.LoadCamera(), 0);
    ASSERT_EQ(l.cameras.GetCount(), 1u);
    EXPECT_EQ(l.cameras[0].settings, s.cameras[0].settings);
}

TEST_F(RecordFilesTest, NamesOfEveryKindAreCheckedOnLoad)
{
    // The loader appends the name to the settings inside an INTNAME tag. A name with a closing tag
    // of its own would end that tag early and add another one, so angle brackets are refused along
    // with path separators.
    WriteBytes(File("integrators.dat"), Bytes().i32(2).i32(3).i32(1).str("Gate<\\INTNAME><X>").str("FakeIntegrator")
                                            .str("S").i32(0).i32(2).str("a/b").str("FakeIntegrator").str("S").i32(0)
                                            .i32(3).str("Int").str("FakeIntegrator").str("S").i32(0).data);
    // In this and the next two files the second item is good, so dropping the first must not end
    // the load.
    WriteBytes(File("boards.dat"), Bytes().i32(2).i32(2).i32(1).str("..").str("FakeBoard").str("S").i32(2).str("IO")
                                       .str("FakeBoard").str("S").data);
    WriteBytes(File("triggers.dat"), Bytes().i32(1).i32(2).i32(1).str("T<1>").str("FakeTrigger").str("S").i32(2)
                                         .str("T1").str("FakeTrigger").str("S").data);
    WriteBytes(File("processors.dat"), Bytes().i32(2).i32(2).i32(1).str("<P>").str("FakeProcessor").str("S").str("I")
                                           .i32(2).str("P").str("FakeProcessor").str("S").str("I").data);
    WriteBytes(File("cameras.dat"), Bytes().i32(6).i32(1).i32(1).str("C>").str("FakeCamera").str("S").i32(-1).i32(0)
                                        .i32(0).i32(10).i32(50000).data);
    Project& l = *loaded;
    // The result is 0 each time, even for the camera file, whose only item is refused.
    EXPECT_EQ(l.LoadTrigger(), 0);
    EXPECT_EQ(l.LoadIntegrator(), 0);
    EXPECT_EQ(l.LoadProcessor(), 0);
    EXPECT_EQ(l.LoadBoard(), 0);
    EXPECT_EQ(l.LoadCamera(), 0);
    ASSERT_EQ(l.integrators.GetCount(), 1u);
    EXPECT_EQ(l.integrators[0].name, "Int");
    ASSERT_EQ(l.boards.GetCount(), 1u);
    EXPECT_EQ(l.boards[0].name, "IO");
    ASSERT_EQ(l.triggers.GetCount(), 1u);
    EXPECT_EQ(l.triggers[0].name, "T1");
    ASSERT_EQ(l.processors.GetCount(), 1u);
    EXPECT_EQ(l.processors[0].name, "P");
    EXPECT_EQ(l.cameras.GetCount(), 0u);
    // No plug-in was handed a planted tag.
    for (const auto& call : FakeJournal::CallsOf("integrator", "SetSettings"))
        EXPECT_EQ(call.args, "S<INTNAME>Int<\\INTNAME>");
    // Two integrators and one item of each other kind, with one warning for each name.
    EXPECT_EQ(log.warnings.size(), 6u);
    EXPECT_TRUE(log.HasWarning("Refused trigger name \"T<1>\": it cannot be a file name"));
}

TEST_F(RecordFilesTest, OnlyRegularFilesOfABoundedSizeAreRead)
{
    Project& l = *loaded;
    // A FIFO in place of the file: refused at once, not waited on.
    ASSERT_EQ(mkfifo(File("lanes.dat").c_str(), 0644), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so the load runs on a
    // second thread, where a hanging loader cannot stop the whole test run.
    auto done = std::async(std::launch::async, [&l] { return l.LoadLane(); });
    // The future made by std::async waits for its thread when it is destroyed. A loader that hangs
    // must therefore be released before the test leaves this block.
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open go on so the test can end.
        int fd = open(File("lanes.dat").c_str(), O_WRONLY | O_NONBLOCK);
        // With the write end closed the reader meets the end of the file, so the wait below can
        // finish.
        if (fd >= 0) close(fd);
        done.wait();
        FAIL() << "the loader waited on a FIFO";
    }
    EXPECT_EQ(done.get(), -1);
    // Once more on this thread, whose warnings the log sees.
    EXPECT_EQ(l.LoadLane(), -1);
    EXPECT_EQ(l.lanes.GetCount(), 0u);
    // A third reason beside damage and unknown version: the bytes could not be had at all.
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Cannot load ROIs file lanes.dat: it cannot be read; it is kept as it is"});

    // More items than a site can hold: a damaged file, nothing is created.
    Bytes cams;
    cams.i32(6).i32(1001);
    // All 1001 records are complete, so the number of items is the only ground for refusing the
    // file.
    for (int i = 0; i < 1001; ++i)
        cams.i32(i).str("C" + std::to_string(i)).str("FakeCamera").str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000);
    WriteBytes(File("cameras.dat"), cams.data);
    const int live = FakeJournal::LiveObjects();
    log.warnings.clear();
    EXPECT_EQ(l.LoadCamera(), -1);
    EXPECT_EQ(l.cameras.GetCount(), 0u);
    // Not even the first 1000 cameras may be created and then thrown away.
    EXPECT_EQ(FakeJournal::LiveObjects(), live);
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Cannot load cameras file cameras.dat: it is damaged; it is kept as it is"});
    // The most a file may hold loads.
    Bytes most;
    // Exactly at the limit of 1000; together with the 1001 above this fixes on which side the
    // limit falls.
    most.i32(6).i32(1000);
    for (int i = 0; i < 1000; ++i)
        most.i32(i).str("C" + std::to_string(i)).str("FakeCamera").str("S").i32(-1).i32(0).i32(0).i32(10).i32(50000);
    WriteBytes(File("cameras.dat"), most.data);
    EXPECT_EQ(l.LoadCamera(), 0);
    EXPECT_EQ(l.cameras.GetCount(), 1000u);
}

}  // namespace
