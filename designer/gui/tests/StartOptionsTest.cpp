// The command line's project to open and its cameras to start, on a real main window.
#include <wx/combobox.h>

#include "FrameFixture.h"
#include "ProjectCommands.h"
#include "StartOptions.h"
#include "ViewFrame.h"
#include "platform/Paths.h"

// Unlike the start mode, these options may stand at any place. A project name with a space arrives
// as one argument, an --open without a name behind it leaves the name empty, and other case or a
// shortened option is ignored.
TEST(StartOptions, TheProjectAndSamplingAnywhereOnTheLine)
{
    struct Case {
        std::vector<wxString> args;
        const char* open;
        bool sampling;
    } cases[] = {
        {{"Dorvane-Designer"}, "", false},
        {{"Dorvane-Designer", "--open", "/p/demo.dpj", "--start-sampling"}, "/p/demo.dpj", true},
        {{"Dorvane-Designer", "-dbg", "--start-sampling", "--open", "a b.dpj"}, "a b.dpj", true},
        {{"Dorvane-Designer", "--open"}, "", false},
        {{"Dorvane-Designer", "--OPEN", "x.dpj", "--start"}, "", false},
    };
    for (const Case& c : cases) {
        const StartOptions o = StartOptionsFromArgs(c.args);
        EXPECT_EQ(o.openProject, c.open);
        EXPECT_EQ(o.startSampling, c.sampling);
    }
}

class StartOptionsTest : public FrameTest {
protected:
    // A project folder with one camera of the fake kind, written with the core's savers.
    std::string MakeProject()
    {
        const std::string folder = start.file("demo");
        EXPECT_TRUE(MakeDirs(folder));
        // The folder is stored with its closing slash.
        TheProject.projectFolder = wxString::FromUTF8(folder + "/");
        TheProject.projectName = "demo";
        Camera cam;
        cam.id = 1;
        cam.name = "Cam1";
        cam.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
        EXPECT_NE(nullptr, cam.plugin);
        TheProject.cameras.Add(cam);
        TheProject.SaveCamera();
        EXPECT_EQ(projects.SaveProjectFile(wxString::FromUTF8(folder + "/demo.dpj")), 0);
        // Plugins are closed and the global project emptied after the save, so what the tests see
        // later was loaded from disk and not left over in memory.
        TheProject.CloseAllPlugins();
        TheProject.Clear();
        return folder + "/demo.dpj";
    }
    ProjectCommands projects;
};

TEST_F(StartOptionsTest, TheProjectOpensAndItsCamerasSample)
{
    Make();
    // Made after the frame, because it works on the global project and leaves it closed and empty.
    const std::string file = MakeProject();
    StartOptions options;
    options.openProject = wxString::FromUTF8(file);
    // Without --start-sampling the cameras stay stopped.
    ApplyStartOptions(*frame, projects, options);
    EXPECT_EQ(TheProject.projectOpen, 1);
    ASSERT_EQ(TheProject.cameras.GetCount(), 1u);
    EXPECT_EQ(TheProject.cameras[0].grabThread, nullptr);
    EXPECT_TRUE(FileExists(file));
    // The video source view names the camera it shows.
    EXPECT_EQ(frame->viewFrame->combo->GetValue(), "Cam1");

    // The answers must be in place before CloseProject, which asks these two questions in this
    // order.
    prompts.Expect("message", "Close Current Project?", "yes");
    prompts.Expect("message", "Save Changes?", "no");
    projects.CloseProject(*frame);
    options.startSampling = true;
    ApplyStartOptions(*frame, projects, options);
    ASSERT_EQ(TheProject.cameras.GetCount(), 1u);
    // The same file is opened a second time, so the sampling flag and the grab thread come from
    // the option alone.
    EXPECT_EQ(TheProject.cameras[0].sampling, 1);
    EXPECT_NE(TheProject.cameras[0].grabThread, nullptr);
}

TEST_F(StartOptionsTest, ARefusedLoginOpensNothing)
{
    hooks.loginPassed = false;
    Make(0);
    StartOptions options;
    // The project is written to disk without going through the login. The file therefore exists,
    // and the empty project below is due to the refusal.
    options.openProject = wxString::FromUTF8(MakeProject());
    options.startSampling = true;
    ApplyStartOptions(*frame, projects, options);
    EXPECT_EQ(TheProject.projectOpen, 0);
    // Sampling was asked for too, yet no camera may be loaded.
    EXPECT_EQ(TheProject.cameras.GetCount(), 0u);
}
