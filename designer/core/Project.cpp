// The project object: look-ups, ids, renames, removals and the adding of loaded boards
// and triggers with their plug-in instances.
#include "Project.h"
#include <algorithm>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

// The look-ups in this file take none of these locks; their callers do. A default wxMutex is not
// recursive, so a thread that holds one must not call a method that takes the same one, such as
// AddBoard with BoardsMutex.
wxMutex LprOutputMutex;
wxMutex LanesMutex;
wxMutex IntegratorsMutex;
wxMutex ProcessorsMutex;
wxMutex BoardsMutex;
wxMutex ResultsMutex;
wxMutex SelectionMutex;
wxMutex LaneResultMutex;

Project TheProject;

namespace {

// Gives a pointer to the list's own element, not to a copy: writes through it change the record,
// and it must not be used once that record is removed. When an id occurs twice, the first record
// wins.
template <class Array>
auto FindById(Array& list, std::int32_t id) -> decltype(&list[0])
{
    for (size_t i = 0; i < list.GetCount(); ++i) {
        if (list[i].id == id)
            return &list[i];
    }
    return nullptr;
}

template <class Array>
auto FindByName(Array& list, const wxString& name) -> decltype(&list[0])
{
    for (size_t i = 0; i < list.GetCount(); ++i) {
        if (list[i].name == name)
            return &list[i];
    }
    return nullptr;
}

// One more than the largest id, and at least 1; past the largest id a field holds, the
// smallest free one.
template <class Array>
std::int32_t NextId(const Array& list)
{
    // Starting from 0 makes an empty list give 1. Gaps are not reused here: ids 3 and 7 give 8.
    std::int32_t largest = 0;
    for (size_t i = 0; i < list.GetCount(); ++i) largest = std::max(largest, list[i].id);
    if (largest < INT32_MAX) return largest + 1;
    std::vector<std::int32_t> used;
    for (size_t i = 0; i < list.GetCount(); ++i) used.push_back(list[i].id);
    std::sort(used.begin(), used.end());
    std::int32_t free = 1;
    // In ascending order, free moves up each time it meets its own value. With 1, 2, 4 and
    // INT32_MAX it goes 1, 2, 3 and stays there, since 4 is not 3. Ids below 1 and repeated ids
    // don't match and are passed over.
    for (std::int32_t id : used)
        if (id == free) ++free;
    return free;
}

}  // namespace

Project::Project() = default;
Project::~Project() = default;

void Project::SetStartFolder(const wxString& folder)
{
    // Must be set before LoadDesignerSettings below, which reads its file from this folder.
    startFolder = folder;
    cameraManager.SetProgramFolder(folder);
    boardManager.SetProgramFolder(folder);
    triggerManager.SetProgramFolder(folder);
    integratorManager.SetProgramFolder(folder);
    lprManager.SetProgramFolder(folder);
    processorManager.SetProgramFolder(folder);
    LoadDesignerSettings();
}

PluginStartArgs Project::MakeStartArgs(std::int32_t itemId)
{
    PluginStartArgs args;
    args.mainFrame = mainFrame;
    args.itemId = itemId;
    // Held while all six fields are copied, so that they come from one state of the settings. The
    // caller must not hold this mutex already.
    wxMutexLocker lock(siteSettingsMutex);
    args.placeName = siteSettings.placeName;
    args.placeId = siteSettings.placeId;
    args.dbServer = siteSettings.dbServer;
    args.dbName = siteSettings.dbName;
    args.dbUser = siteSettings.dbUser;
    args.dbPassword = siteSettings.dbPassword;
    return args;
}

Lane* Project::GetLaneById(std::int32_t id) { return FindById(lanes, id); }

std::int32_t Project::GetLaneIdByName(wxString name)
{
    Lane* lane = FindByName(lanes, name);
    // NextId gives out ids from 1 up, so -1 can't be mistaken for one of them.
    return lane ? lane->id : -1;
}

Camera* Project::GetCameraById(std::int32_t id) { return FindById(cameras, id); }

std::int32_t Project::GetCameraIdByName(wxString name)
{
    Camera* camera = FindByName(cameras, name);
    return camera ? camera->id : -1;
}

Trigger* Project::GetTriggerByName(wxString name) { return FindByName(triggers, name); }
Integrator* Project::GetIntegratorById(std::int32_t id) { return FindById(integrators, id); }
Integrator* Project::GetIntegratorByName(wxString name) { return FindByName(integrators, name); }
PostProcessor* Project::GetPostProcessorByName(wxString name) { return FindByName(processors, name); }
Board* Project::GetBoardById(std::int32_t id) { return FindById(boards, id); }
Board* Project::FindBoardByName(wxString name) { return FindByName(boards, name); }

Board Project::GetBoardByIdCopy(std::int32_t id)
{
    if (Board* board = GetBoardById(id))
        return *board;
    Board none;
    none.id = -1;
    return none;
}

Board Project::GetBoardByName(wxString name)
{
    if (Board* board = FindBoardByName(name))
        return *board;
    Board none;
    none.name = "--";
    none.id = -1;
    return none;
}

std::int32_t Project::GetNextLaneId() { return NextId(lanes); }
std::int32_t Project::GetNextCameraId() { return NextId(cameras); }
std::int32_t Project::GetNextBoardId() { return NextId(boards); }
std::int32_t Project::GetNextIntegratorId() { return NextId(integrators); }
std::int32_t Project::GetNextPostProcessorId() { return NextId(processors); }
std::int32_t Project::GetNextTriggerId() { return NextId(triggers); }

bool Project::RenameCamera(wxString oldName, wxString newName)
{
    wxMutexLocker lock(recordsMutex);
    Camera* camera = FindByName(cameras, oldName);
    if (!camera)
        return false;
    camera->name = newName;
    // Lanes refer to their camera by name, so a lane left with the old name would no longer find
    // it.
    for (size_t i = 0; i < lanes.GetCount(); ++i) {
        if (lanes[i].camname == oldName)
            lanes[i].camname = newName;
    }
    return true;
}

bool Project::RenameIntegrator(wxString oldName, wxString newName)
{
    wxMutexLocker lock(recordsMutex);
    Integrator* integrator = FindByName(integrators, oldName);
    if (!integrator)
        return false;
    integrator->name = newName;
    for (size_t i = 0; i < lanes.GetCount(); ++i) {
        if (lanes[i].intname == oldName)
            lanes[i].intname = newName;
    }
    // Post-processors name their integrator as well, so this rename has a second list to follow
    // up.
    for (size_t i = 0; i < processors.GetCount(); ++i) {
        if (processors[i].refIntegrator == oldName)
            processors[i].refIntegrator = newName;
    }
    return true;
}

bool Project::RenameTrigger(wxString oldName, wxString newName)
{
    wxMutexLocker lock(recordsMutex);
    Trigger* trigger = FindByName(triggers, oldName);
    if (!trigger)
        return false;
    trigger->name = newName;
    // Lanes name their trigger: keep them on it.
    for (size_t i = 0; i < lanes.GetCount(); ++i) {
        if (lanes[i].trigname == oldName)
            lanes[i].trigname = newName;
    }
    return true;
}

void Project::RemoveLane(std::int32_t id)
{
    for (size_t i = 0; i < lanes.GetCount(); ++i) {
        if (lanes[i].id == id) {
            // Only the first lane with this id goes; the loop ends here because RemoveAt has
            // shifted the list.
            lanes.RemoveAt(i);
            return;
        }
    }
}

void Project::RemoveCamera(std::int32_t id)
{
    size_t index = 0;
    while (index < cameras.GetCount() && cameras[index].id != id)
        ++index;
    if (index == cameras.GetCount())
        return;
    // The name is what ties lanes to this camera; they are matched by it below, not by the id.
    const wxString name = cameras[index].name;
    {
        wxMutexLocker lock(LanesMutex);
        // Runs from the end because RemoveAt moves the later items down. With matches at 1 and 2,
        // removing 2 leaves 1 in place, whereas a forward loop would remove 1 and then step over
        // the other. Testing i before the decrement ends the loop at 0 despite the unsigned index.
        for (size_t i = lanes.GetCount(); i-- > 0;) {
            if (lanes[i].camname == name)
                lanes.RemoveAt(i);
        }
    }
    // The plug-in is stopped only after the lanes that name the camera have left the list, and
    // before the record that holds its pointer is removed.
    if (CameraPlugin* plugin = cameras[index].plugin) {
        plugin->Stop();
        plugin->Release();
    }
    cameras.RemoveAt(index);
}

void Project::RemoveIntegrator(std::int32_t id)
{
    for (size_t i = 0; i < integrators.GetCount(); ++i) {
        Integrator& integrator = integrators[i];
        if (integrator.id != id)
            continue;
        // The reference points into the list, so the plug-in, name and id are used before RemoveAt
        // and not after it.
        if (integrator.plugin)
            integrator.plugin->Stop(integrator.name, integrator.id);
        integrators.RemoveAt(i);
        return;
    }
}

void Project::RemoveTrigger(std::int32_t id)
{
    for (size_t i = 0; i < triggers.GetCount(); ++i) {
        Trigger& trigger = triggers[i];
        if (trigger.id != id)
            continue;
        if (trigger.plugin)
            trigger.plugin->Stop(trigger.name, trigger.id);
        triggers.RemoveAt(i);
        return;
    }
}

void Project::RemovePostProcessor(std::int32_t id)
{
    // Removes every post-processor with this id, where the other removals by id stop at the first.
    // The index stays put after a removal because the next item has moved into its place: for ids
    // 4, 4, 5 and id 4, it removes at 0 twice and then steps past 5.
    for (size_t i = 0; i < processors.GetCount();) {
        PostProcessor& processor = processors[i];
        if (processor.id != id) {
            ++i;
            continue;
        }
        if (processor.plugin)
            processor.plugin->Stop(processor.name, processor.id);
        processors.RemoveAt(i);
    }
}

// Takes only ResultsMutex, and calls Stop on no plug-in itself. The caller must see to it that no
// other thread is using the lists while they are emptied.
void Project::Clear()
{
    lanes.Empty();
    triggers.Empty();
    cameras.Empty();
    integrators.Empty();
    processors.Empty();
    boards.Empty();
    unreadRecordFiles.clear();
    wxMutexLocker lock(ResultsMutex);
    recentResults.clear();
}

void Project::StopViewingCamera()
{
    {
        // This lock is released before the next one is taken, so the method can't deadlock with
        // code that nests the two in either order.
        wxMutexLocker lock(SelectionMutex);
        viewedCameraId = -1;
    }
    wxMutexLocker lock(viewRingMutex);
    // Drops the ring's reference to the pixels; a cv::Mat elsewhere that shares them keeps them
    // alive.
    for (cv::Mat& m : cameraViewRing)
        m.release();
}

int Project::AddBoard(std::int32_t id, wxString name, wxString type, wxString settings)
{
    // Held to the end, so the plug-in's SetSettings and Start run under it and must not wait for a
    // thread that needs BoardsMutex.
    wxMutexLocker lock(BoardsMutex);
    BoardPlugin* plugin = boardManager.CreaBoardPlugin(type);
    // An unknown type adds nothing and logs nothing here: with two boards filed the result is
    // still 2, so a caller detects the failure by comparing counts.
    if (plugin) {
        Board board;
        board.name = name;
        board.settings = settings;
        board.id = id;
        board.plugin = plugin;
        boards.Add(board);
        // The record just appended, not the first with this id: ids may repeat in a file.
        Board& added = boards.Last();
        // A board without saved settings is given the plug-in's own GetSettings(0) text, while the
        // record's settings stay empty. Either way the plug-in is configured before Start.
        if (added.settings.empty())
            plugin->SetSettings(plugin->GetSettings(0));
        else
            plugin->SetSettings(added.settings);
        plugin->Start(mainFrame, added.name, added.id);
    }
    return static_cast<int>(boards.GetCount());
}

int Project::AddTrigger(std::int32_t id, wxString name, wxString type, wxString settings)
{
    TriggerPlugin* plugin = triggerManager.CreaTriggerPlugin(type);
    // Unlike AddBoard, a missing plug-in is logged and returned as -1, and success is 0, not a
    // count.
    if (!plugin) {
        wxLogWarning(_("Cannot found trigger plugin"));
        return -1;
    }
    // The trigger is configured and started before it is filed, so a look-up by name can't find it
    // until Start has returned.
    plugin->SetSettings(settings);
    plugin->Start(name, id);
    Trigger trigger;
    trigger.name = name;
    trigger.settings = settings;
    trigger.id = id;
    trigger.plugin = plugin;
    triggers.Add(trigger);
    return 0;
}
