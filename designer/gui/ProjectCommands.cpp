/*
 * Carries out the menu commands that create, open, save, import, export and close a project, all
 * working on the global TheProject. Loading, creating and taking over a download set the project's
 * name and folder first and then meet in OpenProject, which reads settings and records, refreshes
 * the panes and starts the lanes, board thread and uplink. Saving writes the records, then the
 * project file. Settings travel as a copy taken under siteSettingsMutex, so file work happens
 * without the lock. keptPassword_ links both directions: it carries a password that could not be
 * opened from load to save.
 */
#include "ProjectCommands.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "LPRList.h"
#include "LaneLPRResult.h"
#include "MessageIds.h"
#include "MyFrame.h"
#include "NewPrjDialog.h"
#include "Project.h"
#include "ProjectLocks.h"
#include "UiPrompts.h"
#include "Utf8Text.h"
#include "ViewFrame.h"
#include "Viewer.h"
#include "platform/Paths.h"
#include "platform/SecretBox.h"
#include "platform/Tick.h"

namespace {
const char* const kProjectWildcard = "DorvLPR Project Files (*.dpj)|*.dpj";
// CopyTables works through this list, so a name added here travels with new, loaded, downloaded
// and exported projects alike.
const char* const kTables[] = {"templates.xml", "countrycodes.txt"};

std::string U8(const wxString& s) { return ToUtf8(s); }

// folder with exactly one trailing "/".
wxString WithSlash(const wxString& folder) { return folder.EndsWith("/") ? folder : folder + "/"; }

// The two tables from one folder into another; onlyMissing keeps files already there.
void CopyTables(const wxString& from, const wxString& to, bool onlyMissing)
{
    namespace fs = std::filesystem;
    for (const char* name : kTables) {
        const std::string src = JoinPath(U8(from), name), dst = JoinPath(U8(to), name);
        // A table missing at the source is passed over without a warning. A failed copy sets ec
        // instead of throwing, so it is logged and the next table is still tried.
        if (!FileExists(src) || (onlyMissing && FileExists(dst))) continue;
        std::error_code ec;
        if (!fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec))
            wxLogWarning(_("Cannot copy %s"), name);
    }
}

// The record files of a project folder, in the order the items refer to each other.
void LoadRecords(const wxString& folder)
{
    TheProject.LoadTrigger(folder);
    TheProject.LoadIntegrator(folder);
    TheProject.LoadProcessor(folder);
    TheProject.LoadLane(folder);
    TheProject.LoadBoard(folder);
    TheProject.LoadCamera(folder);
}

// True when every record file was written (each failure is logged as it happens).
bool SaveRecords(const wxString& folder)
{
    // Each save stands left of && so that it runs even after an earlier one failed; with ok first,
    // one failure would skip the remaining record files.
    bool ok = TheProject.SaveBoard(folder) >= 0;
    ok = TheProject.SaveCamera(folder) >= 0 && ok;
    ok = TheProject.SaveIntegrator(folder) >= 0 && ok;
    ok = TheProject.SaveProcessor(folder) >= 0 && ok;
    ok = TheProject.SaveLane(folder) >= 0 && ok;
    ok = TheProject.SaveTrigger(folder) >= 0 && ok;
    return ok;
}

// Does nothing when useLocalDb is 0. The values are copied in their own block so that
// siteSettingsMutex is released before the plugin restarts.
void RestartUplinkIfUsed()
{
    int useLocalDb, syncPeriod, storageDays;
    {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        useLocalDb = TheProject.useLocalDb;
        syncPeriod = TheProject.syncPeriod;
        storageDays = TheProject.storageDays;
    }
    if (useLocalDb) TheProject.processorManager.RestartLocalUplinkProcessorPlugin(syncPeriod, storageDays);
}

void SetTitleFor(MyFrame& frame, const wxString& name) { frame.SetTitle(wxString(MyFrame::kBaseTitle) + " - " + name); }
}

bool ProjectCommands::Run(MyFrame& frame, int id)
{
    switch (id) {
    case ID_MENU_NEW_PROJECT: NewProject(frame); return true;
    case ID_MENU_LOAD_PROJECT: LoadProject(frame); return true;
    case ID_MENU_SAVE_PROJECT: SaveProject(); return true;
    case ID_MENU_CLOSE_PROJECT: CloseProject(frame); return true;
    case ID_MENU_MODIFY_PROJECT: ModifyProject(frame); return true;
    case ID_MENU_IMPORT_PROJECT: ImportProject(frame); return true;
    case ID_MENU_EXPORT_PROJECT: ExportProject(frame); return true;
    default: return false;
    }
}

// Built from the start folder and not from the project folder, so opening another project does not
// change the box.
SecretBox ProjectCommands::Box() const { return SecretBox(U8(TheProject.startFolder)); }

ProjectFileFields ProjectCommands::CurrentFields() const
{
    ProjectFileFields f;
    f.projectName = TheProject.projectName;
    f.projectFolder = TheProject.projectFolder;
    wxMutexLocker lock(TheProject.siteSettingsMutex);
    f.site = TheProject.siteSettings;
    f.useLocalDb = TheProject.useLocalDb;
    f.syncPeriod = TheProject.syncPeriod;
    f.storageDays = TheProject.storageDays;
    f.whitelist = TheProject.whitelist;
    // Kept only while no other password was set.
    if (f.site.dbPassword.empty()) f.keptPassword = keptPassword_;
    return f;
}

// Leaves out the name and folder, which follow from where the file lies and not from its text, so
// a project folder that was moved opens in its new place. keptPassword is left to the caller.
void ProjectCommands::StoreFields(const ProjectFileFields& f)
{
    wxMutexLocker lock(TheProject.siteSettingsMutex);
    TheProject.siteSettings = f.site;
    TheProject.useLocalDb = f.useLocalDb;
    TheProject.syncPeriod = f.syncPeriod;
    TheProject.storageDays = f.storageDays;
    TheProject.whitelist = f.whitelist;
}

int ProjectCommands::LoadProjectSettings(const wxString& path)
{
    // Starting from the current fields matters: a text tag absent from the file keeps the value in
    // use. On -1 neither the settings nor keptPassword_ has changed.
    ProjectFileFields f = CurrentFields();
    const ProjectFileRead read = ::LoadProjectFile(U8(path), Box(), f);
    if (read == ProjectFileRead::Unreadable) {
        Prompts().Message(_("Cannot load project settings"), wxMessageBoxCaptionStr, wxOK, nullptr);
        return -1;
    }
    // A password that does not open still counts as a successful load. dbPassword is then empty
    // and the stored text sits in keptPassword_, so the next save writes it back unchanged instead
    // of losing it.
    if (read == ProjectFileRead::PasswordNotOpened)
        wxLogWarning(_("The database password of the project cannot be read on this machine: enter it again"));
    keptPassword_ = f.keptPassword;
    StoreFields(f);
    return 0;
}

int ProjectCommands::SaveProjectFile(const wxString& path)
{
    if (!::SaveProjectFile(U8(path), Box(), CurrentFields())) {
        wxLogWarning(_("Cannot save project"));
        return -1;
    }
    return 0;
}

// Needs projectName and projectFolder set beforehand and leaves projectOpen to the caller. The
// selections are reset before the records load, so no id of an earlier project is looked up among
// the new items. An unreadable project file does not stop the open: the records still load and the
// settings held before stay in use.
int ProjectCommands::OpenProject(MyFrame& frame)
{
    TheProject.mainFrame = &frame;
    TheProject.lprEventSink = &frame;
    TheProject.viewerWindow = frame.viewer;
    {
        wxMutexLocker lock(TheProject.viewRingMutex);
        TheProject.viewRequestTick = TickCount();
        TheProject.cameraViewIndex = 0;
    }
    {
        wxMutexLocker lock(SelectionMutex);
        TheProject.viewedCameraId = -1;
        TheProject.shownLaneId = -1;
    }
    {
        wxMutexLocker lock(LaneResultMutex);
        TheProject.laneResultIndex = 0;
    }
    const wxString file =
        wxString::FromUTF8(JoinPath(U8(TheProject.projectFolder), U8(TheProject.projectName + ".dpj")));
    // Captures nothing: the parent window is read from TheProject when the question is asked. Any
    // answer but Yes gives false.
    TheProject.confirmReplaceUnread = [](const wxString& name) {
        return Prompts().Message(wxString::Format(_("%s could not be read when the project was opened and was kept "
                                                    "as it is. Replace it with the items the project holds now?"),
                                                  name),
                                 "Warning", wxYES_NO, TheProject.mainFrame) == wxYES;
    };
    // A file that could not be read is not written over: it may be a good file of another form.
    const bool settingsRead = LoadProjectSettings(file) == 0;
    LoadRecords(TheProject.projectFolder);
    if (settingsRead) SaveProjectFile(file);
    frame.RefreshPanes();
    frame.LoadPerspective(TheProject.projectFolder);
    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    RestartUplinkIfUsed();
    return 0;
}

// Load and New go off as the other commands go on, which keeps a second project from being opened
// over this one by menu.
void ProjectCommands::SetProjectOpenMenus(MyFrame& frame, bool afterNew)
{
    wxMenuBar* bar = frame.GetMenuBar();
    for (int id : {ID_MENU_SAVE_PROJECT, ID_MENU_IMPORT_PROJECT, ID_MENU_EXPORT_PROJECT, ID_MENU_CLOSE_PROJECT,
                   ID_MENU_MODIFY_PROJECT})
        bar->Enable(id, true);
    for (int id : {ID_MENU_LOAD_PROJECT, ID_MENU_NEW_PROJECT}) bar->Enable(id, false);
    if (!afterNew) {
        bar->Enable(ID_MENU_DOWNLOAD_PROJECT, false);
        bar->Enable(ID_MENU_UPLOAD_PROJECT, true);
    }
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, true);
}

// Must follow OpenProject, which loads the lists and resets both ids to -1; an empty list leaves
// its id there. SelectionMutex is released before a combo is filled.
void ProjectCommands::ShowFirstItems(MyFrame& frame)
{
    if (TheProject.cameras.GetCount() > 0) {
        {
            wxMutexLocker lock(SelectionMutex);
            TheProject.viewedCameraId = TheProject.cameras[0].id;
        }
        if (frame.viewFrame) {
            frame.viewFrame->FillCameraCombo();
            frame.viewFrame->combo->SetValue(TheProject.cameras[0].name);
        }
    }
    if (TheProject.lanes.GetCount() > 0) {
        {
            wxMutexLocker lock(SelectionMutex);
            TheProject.shownLaneId = TheProject.lanes[0].id;
        }
        if (frame.laneResult) frame.laneResult->FillLaneCombo();
    }
}

void ProjectCommands::LoadProject(MyFrame& frame)
{
    wxString path;
    if (!Prompts().ChooseFile(_("Load Existing Project"), wxGetHomeDir(), kProjectWildcard, false, &frame, path))
        return;
    LoadProjectFile(frame, path);
}

// The path /data/gate/gate.dpj gives the name gate and the folder /data/gate/, from which
// OpenProject builds the file path again. Only the folder is checked here: a missing file is
// reported by LoadProjectSettings, and the result is still true.
bool ProjectCommands::LoadProjectFile(MyFrame& frame, const wxString& path)
{
    const wxFileName name(path);
    const wxString folder = name.GetPath();
    if (!DirExists(U8(folder))) {
        Prompts().Message(_("Cannot open project"), wxMessageBoxCaptionStr, wxOK, &frame);
        return false;
    }
    CopyTables(TheProject.startFolder, folder, true);
    SetProjectOpenMenus(frame, false);
    frame.EnablePanes();
    SetTitleFor(frame, name.GetName());
    TheProject.projectName = name.GetName();
    TheProject.projectFolder = WithSlash(folder);
    OpenProject(frame);
    ShowFirstItems(frame);
    // Set after the open sequence: while it is 0, SaveProject writes nothing, so a half-loaded
    // project cannot be saved through it.
    TheProject.projectOpen = 1;
    return true;
}

void ProjectCommands::NewProject(MyFrame& frame)
{
    wxString name, parent;
    {
        NewPrjDialog dialog(&frame, wxDefaultPosition, wxSize(250, 400), 0);
        if (Prompts().RunModal(dialog) != 1) return;
        name = dialog.projectName;
        parent = dialog.projectFolder;
    }
    // Parent /data and name gate give /data/gate/ and, further down, /data/gate/gate.dpj. mkdir
    // makes one level only, so a missing parent ends in the same message.
    const wxString folder = WithSlash(parent) + name + "/";
    // An existing folder counts as a failure: a project is never made over another.
    if (mkdir(U8(folder).c_str(), 0755) != 0) {
        Prompts().Message(_("Cannot create destination directory"), wxMessageBoxCaptionStr, wxOK, &frame);
        return;
    }
    // Otherwise CurrentFields could hand over the unopened password of an earlier project, and it
    // would be written into the new file.
    keptPassword_.clear();
    TheProject.projectName = name;
    TheProject.projectFolder = folder;
    CopyTables(TheProject.startFolder, folder, false);
    // Written before OpenProject, which reads this file at once and would report it as unreadable.
    SaveProjectFile(wxString::FromUTF8(JoinPath(U8(folder), U8(name + ".dpj"))));
    OpenProject(frame);
    TheProject.projectOpen = 1;
    SetProjectOpenMenus(frame, true);
    frame.EnablePanes();
    SetTitleFor(frame, name);
}

bool ProjectCommands::SaveRecordsAndFile(const wxString& folder, const wxString& fileName)
{
    // Held in a variable so that the project file is written even when a record file failed.
    const bool records = SaveRecords(folder);
    return SaveProjectFile(wxString::FromUTF8(JoinPath(U8(folder), U8(fileName)))) >= 0 && records;
}

bool ProjectCommands::SaveProject()
{
    if (!TheProject.projectOpen) return true;
    const wxString folder = TheProject.projectFolder;
    return SaveRecordsAndFile(folder, TheProject.projectName + ".dpj");
}

// The order matters. The workers stop before the items are cleared. Saving comes before Clear,
// while the items are still there, and before projectOpen becomes 0, which would make SaveProject
// return without writing. Answering No drops the changes but the close goes on; the chance to
// cancel lies in CloseProject.
void ProjectCommands::CloseSteps(MyFrame& frame)
{
    TheProject.StopBoardThread();
    TheProject.StopCameras();
    TheProject.StopLanes();
    if (Prompts().Message(_("Save Changes?"), "Warning", wxYES_NO, &frame) == wxYES) SaveProject();
    TheProject.processorManager.CloseLocalUplinkProcessorPlugin();
    TheProject.CloseAllPlugins();
    TheProject.Clear();
    TheProject.projectOpen = 0;
    frame.RefreshPanes();
    frame.SetNoProjectMenus();
    frame.DisablePanes();
    frame.SetTitle(MyFrame::kBaseTitle);   // no project's name stays in the title
    if (frame.lprList) frame.lprList->RefreshList();
    TheProject.StopViewingCamera();
    if (frame.viewFrame) frame.viewFrame->Refresh();
    {
        wxMutexLocker lock(SelectionMutex);
        TheProject.shownLaneId = -1;
    }
    if (frame.laneResult) frame.laneResult->Refresh();
}

void ProjectCommands::CloseProject(MyFrame& frame)
{
    if (Prompts().Message(_("Close Current Project?"), "Warning", wxYES_NO, &frame) != wxYES) return;
    CloseSteps(frame);
}

void ProjectCommands::ModifyProject(MyFrame& frame)
{
    // The uplink stays closed while the dialog may change its settings, and restarts after OK and
    // Cancel alike.
    TheProject.processorManager.CloseLocalUplinkProcessorPlugin();
    wxString before;
    {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        // Kept for comparison because the dialog changes the project's settings itself. If the
        // password comes back unchanged, keptPassword_ stays and the stored one survives the next
        // save.
        before = TheProject.siteSettings.dbPassword;
    }
    NewPrjDialog dialog(&frame, wxDefaultPosition, wxSize(250, 400), 1);
    dialog.FillFromProject();
    if (Prompts().RunModal(dialog) == 1) {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        // A password typed here replaces the one that could not be read.
        if (TheProject.siteSettings.dbPassword != before) keptPassword_.clear();
    }
    RestartUplinkIfUsed();
}

int ProjectCommands::ImportProject(MyFrame& frame)
{
    if (Prompts().Message(_("Import project, current cameras and ROI will be deleted, continue?"), "Warning",
                          wxYES_NO, &frame) != wxYES)
        return 0;
    wxString path;
    if (!Prompts().ChooseFile(_("Import Existing Project"), wxGetHomeDir(), kProjectWildcard, false, &frame, path))
        return 0;
    if (!FileExists(U8(path))) {
        Prompts().Message(_("Project file does not exist"), wxMessageBoxCaptionStr, wxOK, &frame);
        return -1;
    }
    // The place name and id outlast the import: they are set aside, replaced by those in the file
    // and then put back. The other settings, database access included, follow the file.
    wxString placeName;
    int placeId;
    {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        placeName = TheProject.siteSettings.placeName;
        placeId = TheProject.siteSettings.placeId;
    }
    LoadProjectSettings(path);
    {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        TheProject.siteSettings.placeName = placeName;
        TheProject.siteSettings.placeId = placeId;
    }
    // The workers stop before Clear, and Clear runs before LoadRecords so that imported items do
    // not join the old ones. The chosen folder is only read: projectFolder is not pointed at it
    // here, and no save is made.
    TheProject.StopBoardThread();
    TheProject.StopCameras();
    TheProject.StopLanes();
    TheProject.CloseAllPlugins();
    TheProject.Clear();
    // Read where the chosen file lies: a record file missing there leaves its list empty.
    LoadRecords(WithSlash(wxFileName(path).GetPath()));
    frame.RefreshPanes();
    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    PostDorvMessage(&frame, ID_CONFIG_CHANGED, 0);
    return 0;
}

void ProjectCommands::ExportProject(MyFrame& frame)
{
    // Stopped before the first dialog, so even a cancelled export interrupts the lanes; every path
    // runs on to the restart at the end.
    TheProject.StopBoardThread();
    TheProject.StopCameras();
    TheProject.StopLanes();
    wxString chosen;
    if (Prompts().ChooseFolder(_("Choose destination directory"), wxGetHomeDir(), &frame, chosen)) {
        // The export goes to a subfolder named project and a file named default.dpj, whatever the
        // project is called. In an existing folder, files of the same names are replaced and
        // others stay.
        const wxString folder = WithSlash(chosen) + "project/";
        bool go = true;
        if (DirExists(U8(folder))) {
            go = Prompts().Message(wxString::Format(_("Directory %s already exists, overwrite?"), folder), "Warning",
                                   wxYES_NO, &frame) == wxYES;
        } else if (mkdir(U8(folder).c_str(), 0755) != 0) {
            Prompts().Message(_("Cannot create destination directory"), wxMessageBoxCaptionStr, wxOK, &frame);
            go = false;
        }
        if (go) {
            // Taken from the project's folder and not the program's, so tables changed for this
            // project are exported as they are.
            CopyTables(TheProject.projectFolder, folder, false);
            SaveRecordsAndFile(folder, "default.dpj");
            Prompts().Message(wxString::Format(_("Project exported to %s"), folder), wxMessageBoxCaptionStr, wxOK,
                              &frame);
        }
    }
    // Whatever happened, the lanes run again; the cameras stay stopped.
    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    PostDorvMessage(&frame, ID_CONFIG_CHANGED, 0);
}

void ProjectCommands::OpenDownloaded(MyFrame& frame, const wxString& folder)
{
    // The received project replaces an open one whole: its loaders never add to it.
    if (TheProject.projectOpen) CloseSteps(frame);
    Prompts().Message(_("Project correctly downloaded"), wxMessageBoxCaptionStr, wxOK, &frame);
    SetProjectOpenMenus(frame, false);
    frame.EnablePanes();
    SetTitleFor(frame, "default");
    keptPassword_.clear();
    // OpenProject builds default.dpj from this name, the same file name that ExportProject writes.
    TheProject.projectName = "default";
    TheProject.projectFolder = WithSlash(folder);
    // The package holds no tables: the project gets the program's, as a new one does.
    CopyTables(TheProject.startFolder, folder, false);
    OpenProject(frame);
    ShowFirstItems(frame);
    TheProject.projectOpen = 1;
}
