// The six record files of a project, in its folder or another one.
#include <wx/intl.h>
#include <wx/log.h>
#include "FileStore.h"
#include "ItemLimits.h"
#include "Project.h"
#include "RecordCodec.h"
#include "SettingsSecrets.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"
#include "platform/SecretBox.h"

namespace {

const unsigned kPrivateMode = 0600;   // files that hold plug-in settings
const unsigned kPublicMode = 0644;

std::string FilePath(const wxString& folder, const char* name)
{
    return JoinPath(std::string(folder.utf8_str()), name);
}

// The saved type of an item: what its instance says, empty without one.
template <class P>
wxString TypeOf(P* plugin)
{
    return plugin ? plugin->GetType() : wxString();
}

template <class Array, class R = typename std::remove_reference<decltype(std::declval<Array&>()[0])>::type>
std::vector<StoredRecord<R>> Stored(const Array& list)
{
    std::vector<StoredRecord<R>> out;
    for (size_t i = 0; i < list.GetCount(); ++i)
        out.push_back({list[i], TypeOf(list[i].plugin)});
    return out;
}

// lossyItem: an item whose text the file cannot hold; the save is refused and the old file
// stays, so no text comes back changed (a password saved as '?' would no longer log in).
int Save(const wxString& folder, const char* name, const std::string& bytes, unsigned mode,
         const char* warning, const wxString& lossyItem)
{
    if (!lossyItem.empty()) {
        wxLogWarning(_("Cannot save %s: \"%s\" holds characters that the file cannot store"), name, lossyItem);
        return -1;
    }
    if (!WriteFileAtomically(FilePath(folder, name), bytes, mode)) {
        wxLogWarning(wxGetTranslation(warning));
        return -1;
    }
    return 0;
}

// Reads and decodes one file: 1 decoded, 0 missing (no message), -1 unreadable or damaged.
template <class T, class Decode>
int Load(const wxString& folder, const char* name, const char* warning, std::vector<T>& out,
         Decode decode, bool* opened = nullptr)
{
    std::string bytes;
    FileReadResult r = ReadWholeFile(FilePath(folder, name), bytes);
    if (r == FileReadResult::Missing)
        return 0;
    if (r == FileReadResult::Failed) {
        wxLogWarning(wxGetTranslation(warning));
        return -1;
    }
    if (opened)
        *opened = true;
    if (!decode(bytes, out)) {
        wxLogWarning(wxGetTranslation(warning));
        out.clear();
        return -1;
    }
    return 1;
}

// PASSWORD values of the settings are stored protected; false (warned) when one cannot be.
template <class R>
bool ProtectSecrets(std::vector<StoredRecord<R>>& stored, const SecretBox& box, const char* name)
{
    for (auto& item : stored) {
        if (!ProtectSettingsPasswords(item.record.settings, box, item.record.settings)) {
            wxLogWarning(_("Cannot save %s: the passwords of \"%s\" cannot be protected"), name, item.record.name);
            return false;
        }
    }
    return true;
}

// Opens the PASSWORD values of loaded settings. A value this machine cannot open is left
// empty with a warning; a file that still held one in the clear is written back with it
// protected (every record as read, so items left out of this load stay in the file).
template <class R, class Encode>
void OpenSecrets(const wxString& folder, const char* name, std::vector<StoredRecord<R>>& loaded,
                 const SecretBox& box, Encode encode)
{
    std::vector<StoredRecord<R>> rewrite = loaded;
    bool clear = false, protectable = true;
    for (size_t i = 0; i < loaded.size(); ++i) {
        OpenedSettings opened = OpenSettingsPasswords(loaded[i].record.settings, box);
        if (opened.failed > 0)
            wxLogWarning(_("\"%s\": a stored password cannot be read on this machine and was left empty"),
                         loaded[i].record.name);
        clear = clear || opened.plain > 0;
        if (opened.plain > 0)
            protectable = protectable && ProtectClearSettingsPasswords(loaded[i].record.settings, box,
                                                                       rewrite[i].record.settings);
        loaded[i].record.settings = opened.text;
    }
    if (!clear)
        return;
    wxString lossy;
    const std::string bytes = encode(rewrite, &lossy);
    if (!protectable || !lossy.empty() || !WriteFileAtomically(FilePath(folder, name), bytes, kPrivateMode))
        wxLogWarning(_("Cannot protect the passwords stored in the clear in %s"), name);
}

SecretBox KeyBox(const wxString& startFolder) { return SecretBox(ToUtf8(startFolder)); }

// Item names become file and stream names and travel inside tagged texts.
bool NameIsUsable(const wxString& name, const char* kind)
{
    if (IsSafeName(name.ToStdWstring()))
        return true;
    wxLogWarning(_("Refused %s name \"%s\": it cannot be a file name"), kind, name);
    return false;
}

}  // namespace

int Project::SaveLane(const wxString& folder)
{
    std::vector<Lane> copy;
    {
        // Grab threads read the lane polygons under this lock.
        wxMutexLocker lock(LanesMutex);
        for (size_t i = 0; i < lanes.GetCount(); ++i) {
            Lane& lane = lanes[i];
            if (lane.shape.empty())
                AssignShape(lane.shape, ShapeFromBox(lane.X1, lane.Y1, lane.X2, lane.Y2));
            copy.push_back(lane);
        }
    }
    wxString lossy;
    const std::string bytes = EncodeLanes(copy, &lossy);
    return Save(folder, "lanes.dat", bytes, kPublicMode, "Cannot save lanes file", lossy);
}

int Project::SaveBoard(const wxString& folder)
{
    std::vector<StoredRecord<Board>> stored;
    {
        wxMutexLocker lock(BoardsMutex);   // every board plug-in call is made under it
        stored = Stored(boards);
    }
    if (!ProtectSecrets(stored, KeyBox(startFolder), "boards.dat"))
        return -1;
    wxString lossy;
    const std::string bytes = EncodeBoards(stored, &lossy);
    return Save(folder, "boards.dat", bytes, kPrivateMode, "Cannot save boards file", lossy);
}

int Project::SaveTrigger(const wxString& folder)
{
    auto stored = Stored(triggers);
    if (!ProtectSecrets(stored, KeyBox(startFolder), "triggers.dat"))
        return -1;
    wxString lossy;
    const std::string bytes = EncodeTriggers(stored, &lossy);
    return Save(folder, "triggers.dat", bytes, kPrivateMode, "Cannot save triggers file", lossy);
}

int Project::SaveCamera(const wxString& folder)
{
    auto stored = Stored(cameras);
    if (!ProtectSecrets(stored, KeyBox(startFolder), "cameras.dat"))
        return -1;
    wxString lossy;
    const std::string bytes = EncodeCameras(stored, &lossy);
    return Save(folder, "cameras.dat", bytes, kPrivateMode, "Cannot save cameras file", lossy);
}

int Project::SaveIntegrator(const wxString& folder)
{
    auto stored = Stored(integrators);
    if (!ProtectSecrets(stored, KeyBox(startFolder), "integrators.dat"))
        return -1;
    wxString lossy;
    const std::string bytes = EncodeIntegrators(stored, &lossy);
    return Save(folder, "integrators.dat", bytes, kPrivateMode, "Cannot save integrators file", lossy);
}

int Project::SaveProcessor(const wxString& folder)
{
    auto stored = Stored(processors);
    if (!ProtectSecrets(stored, KeyBox(startFolder), "processors.dat"))
        return -1;
    wxString lossy;
    const std::string bytes = EncodeProcessors(stored, &lossy);
    return Save(folder, "processors.dat", bytes, kPrivateMode, "Cannot save processors file", lossy);
}

int Project::LoadLane(const wxString& folder)
{
    std::vector<Lane> loaded;
    int r = Load(folder, "lanes.dat", "Cannot load ROIs file", loaded, DecodeLanes);
    if (r <= 0)
        return -1;
    for (Lane& lane : loaded) {
        if (!NameIsUsable(lane.name, "lane"))
            continue;
        // The file keeps its values until the user saves.
        if (ClampLane(lane))
            wxLogWarning(_("Lane \"%s\": values out of range were brought into range"), lane.name);
        lanes.Add(lane);
    }
    return 0;
}

int Project::LoadBoard(const wxString& folder)
{
    std::vector<StoredRecord<Board>> loaded;
    int r = Load(folder, "boards.dat", "Cannot load boards file", loaded, DecodeBoards);
    if (r <= 0)
        return -1;
    OpenSecrets(folder, "boards.dat", loaded, KeyBox(startFolder), EncodeBoards);
    for (const auto& item : loaded)
        if (NameIsUsable(item.record.name, "board"))
            AddBoard(item.record.id, item.record.name, item.type, item.record.settings);
    return 0;
}

int Project::LoadTrigger(const wxString& folder)
{
    std::vector<StoredRecord<Trigger>> loaded;
    int r = Load(folder, "triggers.dat", "Cannot load triggers file", loaded, DecodeTriggers);
    if (r <= 0)
        return -1;
    OpenSecrets(folder, "triggers.dat", loaded, KeyBox(startFolder), EncodeTriggers);
    for (const auto& item : loaded)
        if (NameIsUsable(item.record.name, "trigger"))
            AddTrigger(item.record.id, item.record.name, item.type, item.record.settings);
    return 0;
}

int Project::LoadCamera(const wxString& folder)
{
    std::vector<StoredRecord<Camera>> loaded;
    int r = Load(folder, "cameras.dat", "Cannot load cameras file", loaded, DecodeCameras);
    if (r <= 0)
        return -1;
    OpenSecrets(folder, "cameras.dat", loaded, KeyBox(startFolder), EncodeCameras);
    for (auto& item : loaded) {
        if (!NameIsUsable(item.record.name, "camera"))
            continue;
        CameraPlugin* plugin = cameraManager.CreateCamera(item.type);
        if (!plugin)
            continue;
        Camera camera = item.record;
        camera.plugin = plugin;
        camera.sampling = 0;
        if (ClampCamera(camera))
            wxLogWarning(_("Camera \"%s\": values out of range were brought into range"), camera.name);
        plugin->SetSettings(camera.settings);
        cameras.Add(camera);
    }
    return 0;
}

int Project::LoadIntegrator(const wxString& folder)
{
    std::vector<StoredRecord<Integrator>> loaded;
    int r = Load(folder, "integrators.dat", "Cannot load integrators file", loaded, DecodeIntegrators);
    if (r <= 0)
        return -1;
    OpenSecrets(folder, "integrators.dat", loaded, KeyBox(startFolder), EncodeIntegrators);
    for (auto& item : loaded) {
        if (!NameIsUsable(item.record.name, "integrator"))
            continue;
        IntegratorPlugin* plugin = integratorManager.CreaIntegratorPlugin(item.type);
        if (!plugin)
            continue;
        Integrator integrator = item.record;
        integrator.plugin = plugin;
        plugin->SetSettings(integrator.settings + wxString::Format("<INTNAME>%s<\\INTNAME>", integrator.name));
        plugin->Start(MakeStartArgs(integrator.id));
        integrators.Add(integrator);
    }
    return 0;
}

int Project::LoadProcessor(const wxString& folder)
{
    std::vector<StoredRecord<PostProcessor>> loaded;
    bool opened = false;
    int r = Load(folder, "processors.dat", "Cannot load processors file", loaded, DecodeProcessors, &opened);
    if (opened) {
        // The running processors go as soon as the file is open, whatever it holds.
        wxMutexLocker lock(ProcessorsMutex);
        for (size_t i = 0; i < processors.GetCount(); ++i) {
            if (processors[i].plugin)
                processors[i].plugin->Stop(processors[i].name, processors[i].id);
        }
        processors.Empty();
    }
    if (r <= 0)
        return -1;
    OpenSecrets(folder, "processors.dat", loaded, KeyBox(startFolder), EncodeProcessors);
    for (auto& item : loaded) {
        if (!NameIsUsable(item.record.name, "post-processor"))
            continue;
        PostProcessorPlugin* plugin = processorManager.CreaProcessorPlugin(item.type);
        if (!plugin)
            continue;
        PostProcessor processor = item.record;
        processor.plugin = plugin;
        plugin->SetSettings(processor.settings);
        plugin->Start(MakeStartArgs(processor.id));
        processors.Add(processor);
    }
    return 0;
}
