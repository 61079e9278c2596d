// The project commands on a real main window: menus after each, the project folder on
// disk, the settings dialog and a project received from a fake runtime on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <wx/menu.h>

#include "DesignerShell.h"
#include "FrameFixture.h"
#include "MessageIds.h"
#include "NewPrjDialog.h"
#include "ProjectCommands.h"
#include "TemplatesDlg.h"
#include "platform/Paths.h"

namespace {
// Binary, so that line ends such as "\r\n" come back unchanged. A file that cannot be opened gives
// an empty text and not an error, so comparing two missing files would succeed.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// this returns. The folder must exist already: a failed open goes unnoticed here.
void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The enabled state of the nine project commands and the four top menus, in one text.
std::string MenuState(MyFrame* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    std::string s;
    // The order fixes the digits of the expected texts. "100010010 1000" means that load, new and
    // download are enabled and, of the top menus, just the first.
    for (int id : {ID_MENU_LOAD_PROJECT, ID_MENU_SAVE_PROJECT, ID_MENU_IMPORT_PROJECT, ID_MENU_EXPORT_PROJECT,
                   ID_MENU_NEW_PROJECT, ID_MENU_CLOSE_PROJECT, ID_MENU_MODIFY_PROJECT, ID_MENU_DOWNLOAD_PROJECT,
                   ID_MENU_UPLOAD_PROJECT})
        s += bar->IsEnabled(id) ? '1' : '0';
    s += ' ';
    for (size_t i = 0; i < 4; ++i) s += bar->IsEnabledTop(i) ? '1' : '0';
    return s;
}

// The settings dialog answered by filling its grid and pressing its confirm button.
std::function<int(wxDialog&)> FillNew(const std::string& name, const std::string& folder,
                                      const std::string& password = "pw")
{
    // The values are copied into the lambda, since it runs later, when the command opens its
    // dialog. The cast to a reference throws if some other dialog appears.
    return [=](wxDialog& d) {
        auto& dialog = dynamic_cast<NewPrjDialog&>(d);
        dialog.grid->SetPropertyValue("Project Name", wxString::FromUTF8(name));
        dialog.grid->SetPropertyValue("Project Folder", wxString::FromUTF8(folder));
        dialog.grid->SetPropertyValue("Site Name", "Gate 3");
        dialog.grid->SetPropertyValue("IP", "127.0.0.1");
        dialog.grid->SetPropertyValue("Password", wxString::FromUTF8(password));
        // CreateProject gives 1 when it accepts the entries and -1 when it refuses them. Anything
        // but 1 is passed on as 0, the answer of a cancelled dialog.
        const int code = dialog.CreateProject();
        return code == 1 ? 1 : 0;
    };
}

// Every file of a folder (not below it) with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder)
{
    // A sorted map, so two snapshots compare equal whatever order the directory is listed in, and
    // an added or missing file shows as well as a changed one.
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) out[entry.path().filename().string()] = Slurp(entry.path().string());
    return out;
}

// This order is shared: ItemNames and the kinds of the import test use the same index, so a new
// kind has to go into all three at the same place.
const char* const kRecordFiles[] = {"boards.dat", "cameras.dat", "integrators.dat",
                                    "lanes.dat", "processors.dat", "triggers.dat"};

// The names in the six item lists, one text per kind, in the order of kRecordFiles.
std::vector<std::string> ItemNames()
{
    std::vector<std::string> out(6);
    // Names are joined by commas, so a list that holds both its old and its imported item would
    // give "PrjLane,ImpLane" and fail the comparison.
    auto add = [](std::string& to, const wxString& name) { to += (to.empty() ? "" : ",") + name.ToStdString(); };
    for (size_t i = 0; i < TheProject.boards.GetCount(); ++i) add(out[0], TheProject.boards[i].name);
    for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) add(out[1], TheProject.cameras[i].name);
    for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i) add(out[2], TheProject.integrators[i].name);
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) add(out[3], TheProject.lanes[i].name);
    for (size_t i = 0; i < TheProject.processors.GetCount(); ++i) add(out[4], TheProject.processors[i].name);
    for (size_t i = 0; i < TheProject.triggers.GetCount(); ++i) add(out[5], TheProject.triggers[i].name);
    return out;
}

// What an import does to the lists before it reads.
void DropItems()
{
    // The threads go first, as they work with the lists and plug-ins. The plug-ins are closed
    // before Clear because the records in the lists hold the pointers to them.
    TheProject.StopBoardThread();
    TheProject.StopCameras();
    TheProject.StopLanes();
    TheProject.CloseAllPlugins();
    TheProject.Clear();
}

// The lists replaced by one item of each kind, named after the kind with the prefix in front,
// on the fake plug-ins. The threads that read the lists are stopped first.
void SetItemsOfEveryKind(const std::string& prefix)
{
    // A failed ASSERT in this helper leaves the helper but not the test that called it, which then
    // goes on with the lists partly filled.
    DropItems();
    const wxString p = wxString::FromUTF8(prefix);
    ASSERT_GT(TheProject.AddBoard(1, p + "Board", "FakeBoard", ""), 0);
    Camera camera;
    camera.id = 1;
    camera.name = p + "Camera";
    // The plug-in pointer goes into the record before the record is added, so the list does not
    // hold a camera without one.
    camera.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(nullptr, camera.plugin);
    TheProject.cameras.Add(camera);
    Integrator integrator;
    integrator.id = 1;
    integrator.name = p + "Integrator";
    integrator.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    ASSERT_NE(nullptr, integrator.plugin);
    TheProject.integrators.Add(integrator);
    Lane lane;
    lane.id = 1;
    lane.name = p + "Lane";
    // A lane names its reader by library and gets no plug-in here. Its thread starts with
    // StartLanes, so a test that needs running lanes must call that itself.
    lane.lprlib = "FakeLPR";
    lane.X2 = lane.Y2 = 1000;
    lane.HMIN = 12;
    lane.HMAX = 40;
    lane.BufferLen = 5;
    TheProject.lanes.Add(lane);
    PostProcessor processor;
    processor.id = 1;
    processor.name = p + "Processor";
    // The link to the integrator is its name and not its id, so it has to carry the same prefix.
    processor.refIntegrator = integrator.name;
    processor.plugin = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
    ASSERT_NE(nullptr, processor.plugin);
    TheProject.processors.Add(processor);
    // Success is 0 here, unlike AddBoard above, whose result must be greater than 0.
    ASSERT_EQ(TheProject.AddTrigger(1, p + "Trigger", "FakeTrigger", ""), 0);
}
}

// Each test starts with a main window and no open project, in a program folder that has the two
// tables a new project copies, and an empty "sites" folder for the projects.
class ProjectCommandsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(MakeDirs(start.file("sites")));
        // These files and the "sites" folder are in place before Make builds the window. The
        // templates file is the smallest one, a start and an end tag with no templates.
        Put(start.file("templates.xml"), "<DORVANE_TEMPLATES_FILE>\n<\\DORVANE_TEMPLATES_FILE>\n");
        Put(start.file("countrycodes.txt"), "table\r\n");
        Make();
    }
    void NewProject(const std::string& name)
    {
        // The dialog is modal, so its answer is queued before the command runs. The project ends
        // up in sites/ plus its name, with a project file of that name and the ending .dpj.
        prompts.Expect("modal", "New Project", "", FillNew(name, start.file("sites")));
        commands.NewProject(*frame);
    }
    ProjectCommands commands;
};

TEST_F(ProjectCommandsTest, MenusAfterNewCloseLoadAndDownload)
{
    // Load, new and download are enabled and the rest are not, with one top menu open to use.
    // Closing the project must bring back exactly this state.
    const std::string none = "100010010 1000";
    EXPECT_EQ(MenuState(frame), none);

    NewProject("north");
    EXPECT_EQ(MenuState(frame), "011101110 1111") << "Download and Upload as they were";
    EXPECT_EQ(TheProject.projectOpen, 1);
    EXPECT_EQ(frame->GetTitle(), wxString(MyFrame::kBaseTitle) + " - north");
    const std::string folder = start.file("sites/north");
    EXPECT_EQ(Slurp(folder + "/templates.xml"), Slurp(start.file("templates.xml")));
    EXPECT_EQ(Slurp(folder + "/countrycodes.txt"), "table\r\n");
    const std::string file = Slurp(folder + "/north.dpj");
    EXPECT_NE(file.find("<PLACENAME>Gate 3<\\PLACENAME>"), std::string::npos);
    // The dialog was filled with "pw". The file must hold it in its protected form, marked
    // "ENC1:", and must not hold it between tags as plain text.
    EXPECT_NE(file.find("<PLACEDBPASSWORD>ENC1:"), std::string::npos);
    EXPECT_EQ(file.find(">pw<"), std::string::npos);

    prompts.Expect("message", "Close Current Project?", "yes");
    prompts.Expect("message", "Save Changes?", "no");
    commands.CloseProject(*frame);
    EXPECT_EQ(MenuState(frame), none);
    EXPECT_EQ(TheProject.projectOpen, 0);
    EXPECT_EQ(frame->GetTitle(), MyFrame::kBaseTitle);

    {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        // A different password is put into memory before loading, so that "pw" further down can
        // have come from the file alone.
        TheProject.siteSettings.dbPassword = "other";
    }
    prompts.Expect("file", "Load Existing Project", folder + "/north.dpj");
    commands.LoadProject(*frame);
    // Compared with the state after New, the last two digits have changed places: an opened
    // project turns download off and upload on.
    EXPECT_EQ(MenuState(frame), "011101101 1111");
    EXPECT_EQ(TheProject.projectName, "north");
    {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        EXPECT_EQ(TheProject.siteSettings.dbPassword, "pw");
        EXPECT_EQ(TheProject.useLocalDb, 1);
    }

    prompts.Expect("message", "Close Current Project?", "yes");
    prompts.Expect("message", "Save Changes?", "no");
    commands.CloseProject(*frame);
    const std::string received = start.file("TempPrj");
    ASSERT_TRUE(MakeDirs(received));
    // A bare file with neither a project tag nor a version, and with its password in plain text.
    // It has to open all the same, under the name of its file, "default".
    Put(received + "/default.dpj", "<PLACENAME>Remote<\\PLACENAME><PLACEDBPASSWORD>plain<\\PLACEDBPASSWORD>");
    prompts.Expect("message", "Project correctly downloaded", "ok");
    commands.OpenDownloaded(*frame, wxString::FromUTF8(received));
    EXPECT_EQ(MenuState(frame), "011101101 1111");
    EXPECT_EQ(frame->GetTitle(), wxString(MyFrame::kBaseTitle) + " - default");
    // The received plain password is protected as the project opens.
    const std::string rewritten = Slurp(received + "/default.dpj");
    EXPECT_NE(rewritten.find("<VERSION>1<\\VERSION>"), std::string::npos);
    EXPECT_EQ(rewritten.find("plain"), std::string::npos);
}

TEST_F(ProjectCommandsTest, NewIntoAnExistingFolderOpensNothing)
{
    // The folder itself is the obstacle, whatever it contains. The file inside must keep its
    // bytes, and no project file may appear beside it.
    ASSERT_TRUE(MakeDirs(start.file("sites/taken")));
    Put(start.file("sites/taken/keep.txt"), "mine");
    prompts.Expect("modal", "New Project", "", FillNew("taken", start.file("sites")));
    prompts.Expect("message", "Cannot create destination directory", "ok");
    commands.NewProject(*frame);
    EXPECT_EQ(TheProject.projectOpen, 0);
    EXPECT_EQ(MenuState(frame), "100010010 1000");
    EXPECT_EQ(Slurp(start.file("sites/taken/keep.txt")), "mine");
    EXPECT_FALSE(FileExists(start.file("sites/taken/taken.dpj")));
}

TEST_F(ProjectCommandsTest, TheSettingsDialogRefusesNamesAndTextsThatCouldNotBeStored)
{
    // Each entry breaks one rule, so the message shows which check refused it. The last site text
    // would otherwise be read back as a tag of its own, since values are stored between tags
    // without being escaped.
    struct Case {
        const char* name;
        const char* site;
        const char* message;
        bool noFolder = false;
    } cases[] = {
        {"", "Gate", "Project name not specified"},
        {"p", "Gate", "Project folder not specified", true},
        {"../up", "Gate", "The project name cannot be used as a file name"},
        {"a/b", "Gate", "The project name cannot be used as a file name"},
        {"ok", "<PLACEDBIP>evil", "The characters < and > cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that no entry of the case before is left in the grid.
        NewPrjDialog dialog(frame, wxDefaultPosition, wxSize(250, 400), 0);
        dialog.grid->SetPropertyValue("Project Name", c.name);
        dialog.grid->SetPropertyValue("Project Folder", c.noFolder ? wxString() : wxString::FromUTF8(start.file("sites")));
        dialog.grid->SetPropertyValue("Site Name", c.site);
        prompts.Expect("message", c.message, "ok");
        EXPECT_EQ(dialog.CreateProject(), -1);
    }
    // A missing folder answered No still confirms; New then fails below it.
    NewPrjDialog dialog(frame, wxDefaultPosition, wxSize(250, 400), 0);
    dialog.grid->SetPropertyValue("Project Name", "p");
    dialog.grid->SetPropertyValue("Project Folder", wxString::FromUTF8(start.file("nowhere")));
    // Zero as an id and a negative period are accepted and stored as entered, with no correction
    // to a range.
    dialog.grid->SetPropertyValue("ID", 0L);
    dialog.grid->SetPropertyValue("SYNCROTIME", -4L);
    dialog.grid->SetPropertyValue("WHITELIST", 1L);
    prompts.Expect("message", "Destination directory does not exists, create it?", "no");
    EXPECT_EQ(dialog.CreateProject(), 1);
    wxMutexLocker lock(TheProject.siteSettingsMutex);
    EXPECT_EQ(TheProject.siteSettings.placeId, 0);
    EXPECT_EQ(TheProject.syncPeriod, -4);
    EXPECT_TRUE(TheProject.whitelist);
    EXPECT_EQ(TheProject.useLocalDb, 1);
}

TEST_F(ProjectCommandsTest, EscapeInTheSettingsDialogCancelsIt)
{
    prompts.Expect("modal", "New Project", "", [this](wxDialog& d) {
        auto& dialog = dynamic_cast<NewPrjDialog&>(d);
        dialog.grid->SetPropertyValue("Project Name", "esc");
        dialog.grid->SetPropertyValue("Project Folder", wxString::FromUTF8(start.file("sites")));
        // Set to the confirming value first. An Escape that did nothing would then return 1 and
        // the project would be created, as the name and folder are filled in correctly.
        dialog.SetReturnCode(1);
        // Escape is handed to the dialog as a character hook event, the one wx sends before a
        // child control sees the key, so it does not matter which cell has the focus.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(key);
        return dialog.GetReturnCode();
    });
    commands.NewProject(*frame);
    EXPECT_EQ(TheProject.projectOpen, 0);
    EXPECT_FALSE(FileExists(start.file("sites/esc")));
}

TEST_F(ProjectCommandsTest, AnUnreadableProjectFileIsReportedAndNeverRewritten)
{
    const std::string folder = start.file("sites/latin");
    ASSERT_TRUE(MakeDirs(folder));
    // The byte df is an eszett in Latin-1, but before an "e" it is not valid UTF-8, so the text
    // cannot be decoded. The literal is split there because a hex escape would otherwise take the
    // "e" as another digit.
    const std::string bytes = "<PROJECT>\n<PLACENAME>Stra\xdf" "e<\\PLACENAME>\n<\\PROJECT>\n";
    Put(folder + "/latin.dpj", bytes);
    prompts.Expect("file", "Load Existing Project", folder + "/latin.dpj");
    prompts.Expect("message", "Cannot load project settings", "ok");
    commands.LoadProject(*frame);
    EXPECT_EQ(Slurp(folder + "/latin.dpj"), bytes);
    // The project counts as open although its settings could not be read, so leaving the file
    // untouched matters: what the project holds in memory is not what the file says.
    EXPECT_EQ(TheProject.projectOpen, 1);
}

// Opened and saved, record files that could not be read stay byte for byte, and the user
// is told which they are; once their items change, replacing one is asked first.
TEST_F(ProjectCommandsTest, RecordFilesThatCouldNotBeReadAreNamedAndKeptBySave)
{
    NewProject("west");
    prompts.Expect("message", "Close Current Project?", "yes");
    prompts.Expect("message", "Save Changes?", "no");
    commands.CloseProject(*frame);
    const std::string folder = start.file("sites/west");
    // A lane file of a version this designer does not read and a cut camera file.
    std::string lanes("\x02\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00" "Cam", 15);
    lanes += std::string(179, 'L');
    const std::string cameras("\x06\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 12);
    Put(folder + "/lanes.dat", lanes);
    Put(folder + "/cameras.dat", cameras);

    InstallPromptsLog();   // warnings reach the user as in the program
    prompts.Expect("file", "Load Existing Project", folder + "/west.dpj");
    prompts.Expect("message",
                   "Cannot load ROIs file lanes.dat: this designer does not read its version; it is kept as it is\n"
                   "Cannot load cameras file cameras.dat: it is damaged; it is kept as it is",
                   "ok");
    commands.LoadProject(*frame);
    // wx may hold log messages back until they are flushed. The load gives two warnings, and they
    // must reach the user as one message with two lines.
    wxLog::FlushActive();
    EXPECT_EQ(TheProject.projectOpen, 1);

    // Neither list has changed since opening, so the save asks nothing, reports success and leaves
    // both files alone. Writing the empty lists would destroy data the designer could not show.
    EXPECT_TRUE(commands.SaveProject());
    wxLog::FlushActive();
    EXPECT_EQ(Slurp(folder + "/lanes.dat"), lanes);
    EXPECT_EQ(Slurp(folder + "/cameras.dat"), cameras);

    Lane lane;
    lane.id = 1;
    lane.name = "Added";
    lane.X2 = lane.Y2 = 100;
    {
        // In a scope of its own, so the mutex is free again before SaveProject runs.
        wxMutexLocker lock(LanesMutex);
        TheProject.lanes.Add(lane);
    }
    const std::string asked =
        "lanes.dat could not be read when the project was opened and was kept as it is. "
        "Replace it with the items the project holds now?";
    // Declining keeps the old file but does not count as a failed save. The question is not
    // settled by it either: the next save asks again.
    prompts.Expect("message", asked, "no");
    EXPECT_TRUE(commands.SaveProject());
    EXPECT_EQ(Slurp(folder + "/lanes.dat"), lanes);
    prompts.Expect("message", asked, "yes");
    EXPECT_TRUE(commands.SaveProject());
    wxLog::FlushActive();
    EXPECT_NE(Slurp(folder + "/lanes.dat").find("Added"), std::string::npos);
    // The camera list was not changed, so its unreadable file is still kept and no question is
    // asked about it, even while the lanes file is being replaced.
    EXPECT_EQ(Slurp(folder + "/cameras.dat"), cameras);
    EXPECT_EQ(0u, prompts.Pending());
    // SetActiveTarget returns the log that was active and leaves it to the caller to delete.
    // Without the exchange, later tests would go on sending their warnings to the prompts.
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

TEST_F(ProjectCommandsTest, ExportAfterCancelAndImportWithARecordFileMissing)
{
    NewProject("east");
    Lane lane;
    lane.id = 1;
    lane.name = "L1";
    lane.lprlib = "FakeLPR";
    lane.X2 = lane.Y2 = 1000;
    lane.HMIN = 12;
    lane.HMAX = 40;
    lane.BufferLen = 5;
    TheProject.lanes.Add(lane);
    TheProject.StartLanes();
    // Shows that the lane was really running before the export, without which the checks for a
    // restarted lane below would prove nothing.
    ASSERT_NE(nullptr, TheProject.lanes[0].lprThread);

    prompts.Expect("folder", "Choose destination directory", "cancel");
    commands.ExportProject(*frame);
    EXPECT_NE(nullptr, TheProject.lanes[0].lprThread) << "the lanes run again after a cancelled export";

    prompts.Expect("folder", "Choose destination directory", start.file("out"));
    ASSERT_TRUE(MakeDirs(start.file("out")));
    prompts.Expect("message", "Project exported to " + start.file("out") + "/project/", "ok");
    commands.ExportProject(*frame);
    EXPECT_NE(nullptr, TheProject.lanes[0].lprThread);
    // The exported file is called default.dpj and not east.dpj, and it lies in a "project" folder
    // made below the chosen one.
    EXPECT_TRUE(FileExists(start.file("out/project/default.dpj")));
    EXPECT_TRUE(FileExists(start.file("out/project/lanes.dat")));
    EXPECT_TRUE(FileExists(start.file("out/project/templates.xml")));
    EXPECT_EQ(TheProject.projectFolder, wxString::FromUTF8(start.file("sites/east/")));

    // The exported folder without its lanes file: the import leaves the lane list empty, even
    // though the program folder has one.
    unlink(start.file("out/project/lanes.dat").c_str());
    Put(start.file("lanes.dat"), Slurp(start.file("sites/east/lanes.dat")));
    prompts.Expect("message", "Import project, current cameras and ROI will be deleted, continue?", "yes");
    prompts.Expect("file", "Import Existing Project", start.file("out/project/default.dpj"));
    // The import returns 0 even though a record file is absent: a missing file stands for an empty
    // list and is not an error. Name and folder stay those of the open project.
    EXPECT_EQ(commands.ImportProject(*frame), 0);
    EXPECT_EQ(TheProject.lanes.GetCount(), 0u);
    EXPECT_EQ(TheProject.projectName, "east");
    EXPECT_EQ(TheProject.projectFolder, wxString::FromUTF8(start.file("sites/east/")));

    prompts.Expect("message", "Import project, current cameras and ROI will be deleted, continue?", "yes");
    prompts.Expect("file", "Import Existing Project", start.file("out/project/gone.dpj"));
    prompts.Expect("message", "Project file does not exist", "ok");
    EXPECT_EQ(commands.ImportProject(*frame), -1);
}

TEST_F(ProjectCommandsTest, ImportFillsEachListFromTheChosenFolderAloneAndLeavesTheProjectFolderAsItWas)
{
    NewProject("west");
    const std::string project = start.file("sites/west");
    SetItemsOfEveryKind("Prj");
    commands.SaveProject();
    // The program folder holds record files too: none of them may come back either.
    for (const char* name : kRecordFiles) Put(start.file(name), Slurp(project + "/" + name));
    // Taken after the save and before the first import. All four cases are compared with this one
    // snapshot, so a write by an earlier case would show in the later ones too.
    const auto projectBefore = FolderBytes(project);
    const char* const kinds[] = {"Board", "Camera", "Integrator", "Lane", "Processor", "Trigger"};

    struct Case {
        const char* label;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"all six files", {}},
        {"lanes and cameras missing", {"lanes.dat", "cameras.dat"}},
        {"boards, integrators and triggers missing", {"boards.dat", "integrators.dat", "triggers.dat"}},
        {"only the project file", {std::begin(kRecordFiles), std::end(kRecordFiles)}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string chosen = start.file("in" + std::to_string(n++));
        ASSERT_TRUE(MakeDirs(chosen));
        // The chosen project: other items under other names.
        SetItemsOfEveryKind("Imp");
        const wxString to = wxString::FromUTF8(chosen);
        TheProject.SaveBoard(to);
        TheProject.SaveCamera(to);
        TheProject.SaveIntegrator(to);
        TheProject.SaveLane(to);
        TheProject.SaveProcessor(to);
        TheProject.SaveTrigger(to);
        Put(chosen + "/default.dpj", "<PLACENAME>Elsewhere<\\PLACENAME>");
        // All six files are written and the missing ones then deleted. The check on unlink makes
        // sure that each of them had existed, so a misspelt name in the table cannot pass.
        for (const std::string& name : c.missing) ASSERT_EQ(0, unlink((chosen + "/" + name).c_str()));
        const auto chosenBefore = FolderBytes(chosen);
        // The open project's own items, running.
        SetItemsOfEveryKind("Prj");
        TheProject.StartLanes();

        prompts.Expect("message", "Import project, current cameras and ROI will be deleted, continue?", "yes");
        prompts.Expect("file", "Import Existing Project", chosen + "/default.dpj");
        EXPECT_EQ(commands.ImportProject(*frame), 0);

        std::vector<std::string> expected;
        for (size_t k = 0; k < 6; ++k) {
            // With lanes.dat and cameras.dat missing, the expected names are "ImpBoard", "",
            // "ImpIntegrator", "", "ImpProcessor", "ImpTrigger".
            const bool gone = std::find(c.missing.begin(), c.missing.end(), kRecordFiles[k]) != c.missing.end();
            expected.push_back(gone ? "" : std::string("Imp") + kinds[k]);
        }
        EXPECT_EQ(ItemNames(), expected);
        if (TheProject.lanes.GetCount() > 0) {
            EXPECT_NE(nullptr, TheProject.lanes[0].lprThread) << "lanes restarted";
        }
        EXPECT_EQ(FolderBytes(project), projectBefore) << "the project folder is neither written nor copied into";
        EXPECT_EQ(FolderBytes(chosen), chosenBefore) << "the chosen folder is only read";
        EXPECT_EQ(TheProject.projectFolder, wxString::FromUTF8(project + "/"));
        EXPECT_EQ(TheProject.projectName, "west");
        // Held until the end of the pass, and taken after the import, which needs the site
        // settings itself.
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        EXPECT_EQ(TheProject.siteSettings.placeName, "Gate 3") << "the open project's place is kept";
    }
}

TEST_F(ProjectCommandsTest, ExportWritesTheChosenFolderWhileEveryThreadSeesTheProjectFolderUnchanged)
{
    NewProject("north");
    const std::string project = start.file("sites/north");
    SetItemsOfEveryKind("Prj");
    commands.SaveProject();
    TheProject.StartLanes();
    ASSERT_NE(nullptr, TheProject.lanes[0].lprThread);
    const auto projectBefore = FolderBytes(project);
    const wxString folder = TheProject.projectFolder;

    // Another thread reads the project folder all through the export, as a starting lane does.
    std::atomic<bool> exporting{true};
    // Counted in the thread and checked after it has ended. Even one moment with another folder
    // name is a failure, since a lane starting just then would look for its files in the wrong
    // place.
    std::atomic<int> otherFolderSeen{0};
    std::thread reader([&] {
        while (exporting) {
            if (TheProject.projectFolder != folder) ++otherFolderSeen;
            std::this_thread::yield();
        }
    });
    const std::string out = start.file("out") + "/project/";
    ASSERT_TRUE(MakeDirs(start.file("out")));
    prompts.Expect("folder", "Choose destination directory", start.file("out"));
    prompts.Expect("message", "Project exported to " + out, "ok");
    commands.ExportProject(*frame);
    // The command returns when the export is done. The flag then ends the loop, and the join makes
    // the count final before it is read.
    exporting = false;
    reader.join();

    EXPECT_EQ(otherFolderSeen, 0);
    EXPECT_EQ(TheProject.projectFolder, folder);
    EXPECT_NE(nullptr, TheProject.lanes[0].lprThread) << "the lanes run again";
    EXPECT_EQ(FolderBytes(project), projectBefore);
    const auto exported = FolderBytes(out);
    // The project was saved after its items were set, so what is exported must match the saved
    // record files byte for byte.
    for (const char* name : kRecordFiles) EXPECT_EQ(exported.at(name), projectBefore.at(name)) << name;
    EXPECT_EQ(exported.at("templates.xml"), projectBefore.at("templates.xml"));
    EXPECT_EQ(exported.at("countrycodes.txt"), projectBefore.at("countrycodes.txt"));
    // The exported project file names the project it came from.
    const std::string file = exported.at("default.dpj");
    // The name and folder inside the file are those of the source, although the file lies
    // elsewhere and is called default.dpj.
    EXPECT_NE(file.find("<PRJNAME>north<\\PRJNAME>"), std::string::npos) << file;
    EXPECT_NE(file.find("<PRJDIR>" + project + "/<\\PRJDIR>"), std::string::npos) << file;
}

TEST_F(ProjectCommandsTest, DownloadFromAFakeRuntimeOpensTheReceivedProject)
{
    // A runtime on 127.0.0.1 that answers a download request with a package.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one. getsockname then writes the real
    // port back into sa, from where it is passed to the shell.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // Listening starts before the thread does, so a connection made before accept is reached waits
    // in the queue and is not refused.
    ASSERT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    std::thread runtime([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        char request[24];
        size_t got = 0;
        // TCP may deliver the request in pieces, so reading goes on until 24 bytes are there or
        // the other side ends the connection.
        while (got < sizeof request) {
            const ssize_t n = recv(fd, request + got, sizeof request - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // One section for the project file and one for each of the six record files. Only the
        // first has content, the place name "Far" that is checked at the end.
        const std::string package =
            "<FILEPROJECT><PLACENAME>Far<\\PLACENAME><\\FILEPROJECT><FILEBOARDS><\\FILEBOARDS>"
            "<FILECAMERAS><\\FILECAMERAS><FILEINTEGRATORS><\\FILEINTEGRATORS><FILELANES><\\FILELANES>"
            "<FILEPROCESSORS><\\FILEPROCESSORS><FILETRIGGERS><\\FILETRIGGERS>";
        // MSG_NOSIGNAL turns a connection already closed by the receiver into an error result.
        // Without it the signal SIGPIPE would end the whole test program.
        send(fd, package.data(), package.size(), MSG_NOSIGNAL);
        close(fd);
    });
    // A window whose shell is the program's own.
    DesignerShell shell;
    shell.runtimePort = ntohs(sa.sin_port);
    // wx does not delete a top-level window inside Destroy but later, from the event loop, so
    // pending events are run before the new window is made.
    frame->Destroy();
    RunPending();
    MyFrameServices services;
    services.hooks = &shell;
    services.clock = &clock;
    services.endProcess = [this] { ended = true; };
    frame = new MyFrame(2, services);
    bool done = false;
    // Asking this question is the sign that the transfer is over and the project open. The flag is
    // set from inside the prompt, which the loop below gets to by running events.
    prompts.onQuestion = [&](const ScriptedPrompts::Question& q) { done = q.text == "Project correctly downloaded"; };
    prompts.Expect("message", "Project correctly downloaded", "ok");
    shell.StartTransfer(*frame, kRuntimeDownload, "127.0.0.1");
    // The transfer goes on beside the window and reports through events, so they have to be run
    // here. The wait ends after 2000 rounds of 5 ms, about ten seconds.
    for (int i = 0; i < 2000 && !done; ++i) {
        RunPending();
        wxMilliSleep(5);
    }
    // Joined before the ASSERT, because a failed ASSERT returns from the test, and destroying a
    // std::thread that was not joined ends the program.
    runtime.join();
    close(listener);
    ASSERT_TRUE(done);
    EXPECT_EQ(TheProject.projectName, "default");
    EXPECT_EQ(TheProject.projectOpen, 1);
    // The received project gets the program's tables, as a new project does.
    EXPECT_EQ(Slurp(start.file("TempPrj/templates.xml")), Slurp(start.file("templates.xml")));
    EXPECT_EQ(Slurp(start.file("TempPrj/countrycodes.txt")), "table\r\n");
    wxMutexLocker lock(TheProject.siteSettingsMutex);
    EXPECT_EQ(TheProject.siteSettings.placeName, "Far");
}

TEST_F(ProjectCommandsTest, TheTemplatesCommandEditsTheOpenProjectsCopyOfTheTemplates)
{
    // ITA is in use and FRA is not. Written before NewProject, which copies the program's
    // templates into the new project's folder.
    const std::string program =
        "<DORVANE_TEMPLATES_FILE>\n<USETEMPL>1<\\USETEMPL>\n<NUMTEMPL>2<\\NUMTEMPL>\n"
        "<TEMPLATE001>\n<ID>1<\\ID>\n<ISOCOUNTRY>ITA<\\ISOCOUNTRY>\n<USE>1<\\USE>\n<\\TEMPLATE001>\n"
        "<TEMPLATE002>\n<ID>2<\\ID>\n<ISOCOUNTRY>FRA<\\ISOCOUNTRY>\n<USE>0<\\USE>\n<\\TEMPLATE002>\n"
        "<\\DORVANE_TEMPLATES_FILE>\n";
    Put(start.file("templates.xml"), program);
    NewProject("south");
    DesignerShell shell;
    wxWindow* shownOver = nullptr;
    prompts.Expect("modal", "Templates Manager", "", [&](wxDialog& d) {
        auto& dlg = dynamic_cast<TemplatesDlg&>(d);
        shownOver = dlg.GetParent();
        EXPECT_EQ((std::vector<wxString>{"ITA", "FRA"}), dlg.availableCountries);
        EXPECT_EQ((std::vector<wxString>{"ITA"}), dlg.usedCountries);
        // The two countries are exchanged in the dialog's own list and then saved through its
        // button, so the test covers the way from that list to the file.
        dlg.usedCountries = {"FRA"};
        wxCommandEvent save(wxEVT_BUTTON, TemplatesDlg::ID_SAVE);
        save.SetEventObject(dlg.saveButton);
        dlg.saveButton->GetEventHandler()->ProcessEvent(save);
        // The result is 0 even though the changes were saved: the button's handler does the
        // saving, after "Save changes?" is answered, and it does not hang on the result of the
        // dialog.
        return 0;
    });
    prompts.Expect("message", "Save changes?", "yes");
    shell.RunCommand(*frame, ID_MENU_TEMPLATES);
    EXPECT_EQ(frame, shownOver);
    // A fresh store reads the project's file from disk. The templates keep their order and number,
    // and the flags have gone from 1 and 0 to 0 and 1.
    PlateTemplateStore saved;
    saved.LoadTemplates(wxString::FromUTF8(start.file("sites/south/templates.xml")));
    ASSERT_EQ(2u, saved.templates.size());
    EXPECT_EQ(0, saved.templates[0].use);
    EXPECT_EQ(1, saved.templates[1].use);
    EXPECT_EQ(program, Slurp(start.file("templates.xml"))) << "the program's default copy stays";
}
