/*
 * Writes a ready-to-open project folder with one MJPEG camera and one lane. The global TheProject
 * serves as the workspace: it is cleared, filled with the two records, saved through its own
 * savers and cleared again. The project file and the window layout are written last, from separate
 * structures. Lane and camera are tied by name, so both records take it from the same constant.
 */
#include "DemoProject.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "CameraPlugin.h"
#include "DemoLayout.h"
#include "PluginSettingsText.h"
#include "Project.h"
#include "ProjectFile.h"
#include "platform/Paths.h"
#include "platform/SecretBox.h"

const char* const kDemoCameraName = "DemoCamera";
const char* const kDemoLaneName = "DemoLane";

namespace {
const int kCameraId = 1, kLaneId = 2;
// Goes into the plug-in's settings as well as the camera and lane records, so the three agree on
// the rate.
const int kMaxFps = 5;

// The camera's answer to its own settings description: the stream address and the rate.
wxString CameraAnswer(CameraPlugin& plugin, const wxString& url)
{
    const ArrayParametro params = ParseSettingsDescription(plugin.GetSettings(0)).params;
    std::vector<wxString> values;
    for (const Parametro& p : params) {
        // An empty list marks the first parameter, which takes the address whatever its kind.
        // Every later INT gets the rate and the rest keep their defaults: a text, an INT and
        // another text become url, "5" and the default. One value is pushed per parameter, so the
        // two lists stay in step.
        if (values.empty())
            values.push_back(url);
        else if (p.kind == ParameterKind::INT)
            values.push_back(wxString::Format("%d", kMaxFps));
        else
            values.push_back(p.defaultText);
    }
    return WriteSettingsAnswer(params, values);
}

Lane DemoLane(bool templates)
{
    Lane l;
    l.id = kLaneId;
    l.name = kDemoLaneName;
    l.place = "Demo";
    l.camname = kDemoCameraName;
    l.X1 = 0;
    l.Y1 = 0;
    l.X2 = 1000;
    l.Y2 = 1000;
    // The same square as X1 to Y2 above; change both together.
    l.shape = ShapeFromBox(0, 0, 1000, 1000);
    // The photographs' characters stand 10 to 30 pixels high.
    l.HMIN = 10;
    l.HMAX = 30;
    l.DROIX = 0;
    l.DROIY = 0;
    l.BufferLen = 2;
    l.port = -1;
    l.FPS = kMaxFps;
    l.FrameDim = 0;
    l.bitrate = 1000000;
    l.CreateLogs = 1;
    l.lprlib = "PlateReaderMT";
    l.trigname = "No Trigger";
    l.intname = "No Integrator";
    l.UseTemplate = templates ? 1 : 0;
    return l;
}

// The program's default tables into the project, when the program has them.
bool CopyTables(const DemoSite& site)
{
    // Tells only whether templates.xml was copied, because that decides the lane's UseTemplate. A
    // missing or uncopied country table does not change the result.
    bool templates = false;
    for (const char* name : {"templates.xml", "countrycodes.txt"}) {
        const std::string from = JoinPath(site.programFolder, name);
        if (!FileExists(from)) continue;
        std::error_code ec;
        std::filesystem::copy_file(from, JoinPath(site.projectFolder, name),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec && std::string(name) == "templates.xml") templates = true;
    }
    return templates;
}

std::string SaveAll()
{
    TheProject.SaveLane();
    // The chain stops at the first saver that reports a failure, so the ones after it do not run.
    if (TheProject.SaveCamera() != 0 || TheProject.SaveBoard() != 0 || TheProject.SaveTrigger() != 0 ||
        TheProject.SaveIntegrator() != 0 || TheProject.SaveProcessor() != 0)
        return "cannot write the record files";
    return std::string();
}
}

std::string WriteDemoProject(const DemoSite& site)
{
    if (!MakeDirs(site.projectFolder)) return "cannot create " + site.projectFolder;
    wxString folder = wxString::FromUTF8(site.projectFolder);
    if (!folder.EndsWith("/")) folder += "/";
    TheProject.Clear();
    // The start folder is set before the camera list is built and the plug-in is created from it.
    TheProject.SetStartFolder(wxString::FromUTF8(site.programFolder));
    TheProject.cameraManager.InitList();
    CameraPlugin* plugin = TheProject.cameraManager.CreateCamera("MJPEG");
    if (!plugin) return "the MJPEG camera plug-in is not in " + site.programFolder + "/plugin/camera";

    Camera camera;
    camera.id = kCameraId;
    camera.name = kDemoCameraName;
    camera.plugin = plugin;
    camera.settings = CameraAnswer(*plugin, wxString::FromUTF8(site.cameraUrl));
    // The plug-in gets the very text that the camera record stores.
    plugin->SetSettings(camera.settings);
    camera.port = -1;   // no stream of its own
    camera.FPS = kMaxFps;
    camera.FrameDim = 0;
    camera.bitrate = 1000000;
    TheProject.cameras.Add(camera);
    // CopyTables runs before the lane is built and needs the project folder to exist, which the
    // MakeDirs call at the top ensures.
    TheProject.lanes.Add(DemoLane(CopyTables(site)));

    TheProject.projectName = "demo";
    TheProject.projectFolder = folder;
    // The error is held back until the plug-ins are closed and TheProject is emptied, so a failed
    // save cleans up just as a good one does.
    std::string error = SaveAll();
    TheProject.CloseAllPlugins();
    TheProject.Clear();
    if (!error.empty()) return error;

    ProjectFileFields fields;
    fields.projectName = "demo";
    fields.projectFolder = folder;
    fields.site.placeName = "Demo";
    fields.useLocalDb = 1;
    fields.syncPeriod = 5;
    fields.storageDays = 5;
    // The records are already on disk here, so a failure from this point on leaves them in the
    // folder.
    if (!SaveProjectFile(JoinPath(site.projectFolder, "demo.dpj"), SecretBox(site.programFolder), fields))
        return "cannot write demo.dpj";
    if (!SaveLayoutFile(folder, DemoLayout())) return "cannot write layout.ini";
    return std::string();
}
