// The six plug-in managers over real shared objects: the fakes and a few faulty libraries.
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include "FakeControl.h"
#include "Project.h"
#include "TestSupport.h"

namespace {

// With RTLD_NOLOAD dlopen loads nothing and gives a handle just when the library is already in the
// process. That handle counts as one more reference, so it is closed again; otherwise the check
// itself would keep the library loaded.
bool IsLoaded(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

class PluginManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        base = FakeJournal::LiveObjects();   // objects of earlier tests of this process
    }
    // Fakes made by this test and still alive.
    int Live() const { return FakeJournal::LiveObjects() - base; }
    // Live objects before the test. The count is process-wide, so tests compare differences from
    // this base and not absolute numbers.
    int base = 0;
    TempDir dir;
    LogCapture log;
};

// One scan over eight files, of which a single one qualifies: its name ends in lower-case .so, it
// loads, it has a factory and the factory delivers an object. The others are passed over without
// ending the scan or changing its result of 0.
TEST_F(PluginManagerTest, ScanKeepsOnlyLoadableFactoriesWithTheExactExtension)
{
    // Sorted order puts the faulty files before the good one: the scan must go on past them.
    LinkPlugin(dir.path(), "camera", TestPluginPath("nofactory"), "A0.so");
    LinkPlugin(dir.path(), "camera", TestPluginPath("throwing"), "A1.so");
    LinkPlugin(dir.path(), "camera", TestPluginPath("null"), "A2.so");
    // This and the next two names lead to the working fake library, so the extension alone can be
    // the reason they are refused.
    LinkPlugin(dir.path(), "camera", FakePath("camera"), "B.SO");
    LinkPlugin(dir.path(), "camera", FakePath("camera"), "C.So");
    LinkPlugin(dir.path(), "camera", FakePath("camera"), "D.so.txt");
    LinkPlugin(dir.path(), "camera", FakePath("camera"), "FakeCamera.so");
    WriteBytes(dir.path() + "/plugin/camera/E.so", "not an ELF file");

    CameraPluginManager manager;
    manager.SetProgramFolder(dir.wx());
    EXPECT_EQ(manager.InitList(), 0);
    ASSERT_EQ(manager.GetCount(), 1u);
    EXPECT_EQ(manager.GetPrototype(0)->GetType(), "FakeCamera");
    EXPECT_EQ(manager.GetPrototypeType(0), "FakeCamera");
    // One warning for the whole scan: the remaining faulty files are skipped silently.
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Not enough memory"});
    EXPECT_FALSE(IsLoaded(TestPluginPath("nofactory")));   // released: it had no factory
    EXPECT_TRUE(IsLoaded(FakePath("camera")));             // never unloaded
}

// For post-processors .so and .SO both count but the mixed .So does not, which leaves two
// prototypes from four files. Thrower.SO has an accepted name, so it is tried and accounts for the
// warning.
TEST_F(PluginManagerTest, PostProcessorScanAlsoTakesCapitalExtension)
{
    LinkPlugin(dir.path(), "postprocessor", FakePath("postprocessor"), "FakeProcessor.so");
    LinkPlugin(dir.path(), "postprocessor", FakePath("postprocessor"), "Upper.SO");
    LinkPlugin(dir.path(), "postprocessor", FakePath("postprocessor"), "Mixed.So");
    LinkPlugin(dir.path(), "postprocessor", TestPluginPath("throwing"), "Thrower.SO");
    PluginProcessorManager manager;
    manager.SetProgramFolder(dir.wx());
    EXPECT_EQ(manager.LoadPlugin(), 0);
    EXPECT_EQ(manager.GetCount(), 2u);
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Not enough memory"});
}

TEST_F(PluginManagerTest, APostProcessorFoundWithCapitalExtensionCanBeCreated)
{
    // The only library of the type is "<type>.SO": creation takes the file the scan found.
    LinkPlugin(dir.path(), "postprocessor", FakePath("postprocessor"), "FakeProcessor.SO");
    PluginProcessorManager manager;
    manager.SetProgramFolder(dir.wx());
    ASSERT_EQ(manager.LoadPlugin(), 0);
    ASSERT_EQ(manager.GetCount(), 1u);
    // The caller owns the new object, hence the unique_ptr. It must not be the prototype, or
    // deleting it would leave the manager with a dead pointer; the check after the next one makes
    // sure of that.
    std::unique_ptr<PostProcessorPlugin> made(manager.CreaProcessorPlugin(manager.GetPrototypeType(0)));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made.get(), manager.GetPrototype(0));
    EXPECT_EQ(made->GetType(), "FakeProcessor");
    // A type that was not scanned still loads nothing.
    EXPECT_EQ(manager.CreaProcessorPlugin("FakeProcessor.SO"), nullptr);
    EXPECT_EQ(manager.CreaProcessorPlugin("Other"), nullptr);
}

// One plug-in kind: its folder name below plugin, the call that scans it and the exact warning
// expected. The call is a function object because some managers scan with InitList and others with
// LoadPlugin.
struct MissingFolderCase {
    const char* kind;
    std::function<int(Project&)> scan;
    const char* warning;
};

// Each kind is scanned twice: without its folder, for a non-zero result and one warning, and with
// the folder present but empty, for 0 and silence. Post-processors share the integrator's text,
// and boards share the triggers', so the text alone does not tell the kind.
TEST_F(PluginManagerTest, MissingFolderGivesTheKindsWarning)
{
    const MissingFolderCase cases[] = {
        {"camera", [](Project& p) { return p.cameraManager.InitList(); }, "Cannon find camera plugin directory"},
        {"integrator", [](Project& p) { return p.integratorManager.LoadPlugin(); },
         "Cannon find integrator plugin directory"},
        {"postprocessor", [](Project& p) { return p.processorManager.LoadPlugin(); },
         "Cannon find integrator plugin directory"},
        {"board", [](Project& p) { return p.boardManager.LoadPlugin(); }, "Cannon find plugin directory"},
        {"trigger", [](Project& p) { return p.triggerManager.LoadPlugin(); }, "Cannon find plugin directory"},
        {"lpr", [](Project& p) { return p.lprManager.InitList(); }, "Cannon find lpr plugin directory"},
    };
    // One project serves all six cases. A case creates just its own folder, so the kinds after it
    // still start without theirs.
    auto project = std::make_unique<Project>();
    project->SetStartFolder(dir.wx());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        log.warnings.clear();
        EXPECT_NE(c.scan(*project), 0);
        EXPECT_EQ(log.warnings, std::vector<std::string>{c.warning});
        // An empty folder is no fault.
        MakeDirs(dir.path() + "/plugin/" + c.kind);
        log.warnings.clear();
        EXPECT_EQ(c.scan(*project), 0);
        EXPECT_TRUE(log.warnings.empty());
    }
}

// The scan appends and does not look for prototypes already held: one trigger library scanned
// twice gives two objects. A caller that wants one prototype per library must scan once.
TEST_F(PluginManagerTest, SecondScanAppendsAnotherPrototypePerLibrary)
{
    LinkAllFakes(dir.path());
    PluginTriggerManager manager;
    manager.SetProgramFolder(dir.wx());
    manager.LoadPlugin();
    manager.LoadPlugin();
    ASSERT_EQ(manager.GetCount(), 2u);
    EXPECT_NE(manager.GetPrototype(0), manager.GetPrototype(1));
    EXPECT_EQ(Live(), 2);
}

// A creator must hand out a new object. Six scans leave six live fakes and six creations raise
// that to twelve; a creator that returned its prototype would leave the count short.
TEST_F(PluginManagerTest, CreatorsMakeNewInstancesOfScannedTypes)
{
    LinkAllFakes(dir.path());
    auto project = std::make_unique<Project>();
    project->SetStartFolder(dir.wx());
    project->cameraManager.InitList();
    project->integratorManager.LoadPlugin();
    project->processorManager.LoadPlugin();
    project->boardManager.LoadPlugin();
    project->triggerManager.LoadPlugin();
    project->lprManager.InitList();
    const int prototypes = Live();
    ASSERT_EQ(prototypes, 6);

    CameraPlugin* camera = project->cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera, project->cameraManager.GetPrototype(0));
    EXPECT_NE(project->integratorManager.CreaIntegratorPlugin("FakeIntegrator"), nullptr);
    EXPECT_NE(project->processorManager.CreaProcessorPlugin("FakeProcessor"), nullptr);
    EXPECT_NE(project->boardManager.CreaBoardPlugin("FakeBoard"), nullptr);
    EXPECT_NE(project->triggerManager.CreaTriggerPlugin("FakeTrigger"), nullptr);
    EXPECT_NE(project->lprManager.GetLPRPlugin("FakeLPR"), nullptr);
    EXPECT_EQ(Live(), prototypes + 6);
}

// A type name has to equal a scanned type and must not work as a path. Relative and absolute
// paths, dots, an empty name, a trailing slash, an inserted space and wrong case all have to give
// null and leave the object count unchanged.
TEST_F(PluginManagerTest, TypeNamesThatAreNotScannedTypesLoadNothing)
{
    LinkAllFakes(dir.path());
    auto project = std::make_unique<Project>();
    project->SetStartFolder(dir.wx());
    project->cameraManager.InitList();
    project->triggerManager.LoadPlugin();
    project->lprManager.InitList();
    const int before = FakeJournal::LiveObjects();
    const std::string abs = FakePath("camera");
    // The last entry is the absolute path without its final three characters, the length of .so:
    // appending the extension to it would lead to the real library.
    const std::string names[] = {"../camera/FakeCamera", "..", ".", "", "FakeCamera/", "Fake Camera",
                                 "fakecamera", "../../plugin/camera/FakeCamera", abs,
                                 abs.substr(0, abs.size() - 3)};
    for (const std::string& s : names) {
        SCOPED_TRACE(s);
        const wxString name = wxString::FromUTF8(s);
        EXPECT_EQ(project->cameraManager.CreateCamera(name), nullptr);
        EXPECT_EQ(project->triggerManager.CreaTriggerPlugin(name), nullptr);
        EXPECT_EQ(project->lprManager.GetLPRPlugin(name), nullptr);
        EXPECT_EQ(project->integratorManager.CreaIntegratorPlugin(name), nullptr);   // nothing scanned
    }
    EXPECT_EQ(FakeJournal::LiveObjects(), before);
}

// Creation depends on two things: a scan has seen the type, and its file still exists at the time
// of the call. The test breaks them one at a time.
TEST_F(PluginManagerTest, CreateCameraDoesNotLoadAFileThatIsNotThereOrNotScanned)
{
    CameraPluginManager manager;
    manager.SetProgramFolder(dir.wx());
    MakeDirs(dir.path() + "/plugin/camera");
    manager.InitList();
    // Put there after the scan: its type is unknown to the manager.
    LinkPlugin(dir.path(), "camera", FakePath("camera"), "FakeCamera.so");
    EXPECT_EQ(manager.CreateCamera("FakeCamera"), nullptr);
    EXPECT_EQ(Live(), 0);
    manager.InitList();
    ASSERT_EQ(Live(), 1);
    // Scanned, then removed: the file test refuses it before any load.
    unlink((dir.path() + "/plugin/camera/FakeCamera.so").c_str());
    EXPECT_EQ(manager.CreateCamera("FakeCamera"), nullptr);
    EXPECT_EQ(Live(), 1);
}

// Two links to one library give two prototypes with equal names and types, and the look-ups must
// return index 0. FindPlugin goes by the display name, which has a space, FindPluginByType by the
// type, which has none, and GetPluginType leads from the first to the second.
TEST_F(PluginManagerTest, LookUpsMatchExactlyAndTheFirstScannedWins)
{
    LinkPlugin(dir.path(), "camera", FakePath("camera"), "A.so");
    LinkPlugin(dir.path(), "camera", FakePath("camera"), "B.so");
    LinkPlugin(dir.path(), "integrator", FakePath("integrator"), "A.so");
    LinkPlugin(dir.path(), "integrator", FakePath("integrator"), "B.so");
    LinkPlugin(dir.path(), "board", FakePath("board"), "A.so");
    LinkPlugin(dir.path(), "postprocessor", FakePath("postprocessor"), "A.so");
    auto project = std::make_unique<Project>();
    project->SetStartFolder(dir.wx());
    project->cameraManager.InitList();
    project->integratorManager.LoadPlugin();
    project->boardManager.LoadPlugin();
    project->processorManager.LoadPlugin();

    EXPECT_EQ(project->integratorManager.FindPlugin("Fake Integrator"), project->integratorManager.GetPrototype(0));
    EXPECT_EQ(project->integratorManager.FindPlugin("fake integrator"), nullptr);
    EXPECT_EQ(project->boardManager.FindPlugin("Fake Board"), project->boardManager.GetPrototype(0));
    EXPECT_EQ(project->boardManager.FindPlugin("FakeBoard"), nullptr);
    EXPECT_EQ(project->processorManager.FindPlugin("Fake Processor"), project->processorManager.GetPrototype(0));
    EXPECT_EQ(project->cameraManager.FindPluginByType("FakeCamera"), project->cameraManager.GetPrototype(0));
    EXPECT_EQ(project->cameraManager.FindPluginByType("Fake Camera"), nullptr);
    EXPECT_EQ(project->cameraManager.GetPluginType("Fake Camera"), "FakeCamera");
    // An unknown name gives a blank text that may hold spaces, hence the Trim before the check.
    // The last check passes the untrimmed text on: it must match no prototype, so the two look-ups
    // can be chained.
    wxString blank = project->cameraManager.GetPluginType("Nothing");
    EXPECT_TRUE(blank.Trim().empty());
    EXPECT_EQ(project->cameraManager.FindPluginByType(project->cameraManager.GetPluginType("Nothing")), nullptr);
}

// The uplink is a single post-processor held in LocalUplinkProcessor, apart from the scanned
// prototypes. The test uses TheProject because the site settings filled in there are what Start
// must receive.
TEST_F(PluginManagerTest, LocalUplinkRestartAndClose)
{
    PluginProcessorManager& manager = TheProject.processorManager;
    manager.SetProgramFolder(dir.wx());
    // Without the library: nothing to run, close still answers 1.
    EXPECT_EQ(manager.RestartLocalUplinkProcessorPlugin(5, 30), 0);
    EXPECT_EQ(manager.LocalUplinkProcessor, nullptr);
    EXPECT_EQ(manager.CloseLocalUplinkProcessorPlugin(), 1);

    // This library lies directly in the program folder, not below plugin/postprocessor, and is
    // found without a scan.
    ASSERT_EQ(symlink(FakePath("postprocessor").c_str(), dir.file("LocalUplink.so").c_str()), 0);
    TheProject.siteSettings.placeName = "Dock";
    TheProject.siteSettings.placeId = 7;
    TheProject.siteSettings.dbServer = "db1";
    TheProject.siteSettings.dbName = "transits";
    TheProject.siteSettings.dbUser = "u";
    EXPECT_EQ(manager.RestartLocalUplinkProcessorPlugin(5, 30), 0);
    ASSERT_NE(manager.LocalUplinkProcessor, nullptr);
    EXPECT_EQ(FakeJournal::Ops("processor", 1), (std::vector<std::string>{"SetSettings", "Start"}));
    auto settings = FakeJournal::CallsOf("processor", "SetSettings");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].args, "<VALUE>5<\\VALUE><VALUE>30<\\VALUE>");
    EXPECT_EQ(FakeJournal::CallsOf("processor", "Start")[0].args, "0 Dock 7 db1 transits u");

    // A restart stops and destroys the running uplink before it makes the next one.
    EXPECT_EQ(manager.RestartLocalUplinkProcessorPlugin(1, 2), 0);
    // The number passed to Ops picks one instance: the first has now been stopped, and the live
    // count of 1 below shows that it was destroyed too.
    EXPECT_EQ(FakeJournal::Ops("processor", 1), (std::vector<std::string>{"SetSettings", "Start", "Stop"}));
    EXPECT_EQ(FakeJournal::CallsOf("processor", "Stop")[0].args, "LOCALUPLINK 0");
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(manager.CloseLocalUplinkProcessorPlugin(), 1);
    EXPECT_EQ(manager.LocalUplinkProcessor, nullptr);
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(FakeJournal::Ops("processor", 2), (std::vector<std::string>{"SetSettings", "Start", "Stop"}));
}

}  // namespace
