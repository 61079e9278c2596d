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

bool SameFolder(wxString a, wxString b)
{
    while (a.EndsWith("/") && a.length() > 1) a.RemoveLast();
    while (b.EndsWith("/") && b.length() > 1) b.RemoveLast();
    return a == b;
}

// A record file a load could not read is left as it was found while its kind's items are
// as that load left them: written into another folder as found, not written at all into
// its own. 1 left or copied, 0 to be written, -1 the copy failed (warned).
int KeepUnread(Project& p, const wxString& folder, const char* name, const std::string& items, unsigned mode)
{
    auto it = p.unreadRecordFiles.find(name);
    if (it == p.unreadRecordFiles.end())
        return 0;
    const Project::UnreadRecordFile& unread = it->second;
    const bool home = SameFolder(folder, unread.folder);
    if (items == unread.itemsAtLoad) {
        if (home)
            return 1;
        if (!unread.held)
            return 0;
        if (!WriteFileAtomically(FilePath(folder, name), unread.bytes, mode)) {
            wxLogWarning(_("Cannot save %s"), name);
            return -1;
        }
        return 1;
    }
    if (home && p.confirmReplaceUnread && !p.confirmReplaceUnread(name))
        return 1;
    return 0;
}

// lossyItem: an item whose text the file cannot hold; the save is refused and the old file
// stays, so no text comes back changed (a password saved as '?' would no longer log in).
int Save(Project& p, const wxString& folder, const char* name, const std::string& bytes, unsigned mode,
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
    auto it = p.unreadRecordFiles.find(name);
    if (it != p.unreadRecordFiles.end() && SameFolder(folder, it->second.folder))
        p.unreadRecordFiles.erase(it);
    return 0;
}

// Reads and decodes one file: 1 decoded, 0 missing (no message), -1 unreadable, damaged or
// of a version that is not read: warned by name and noted as unread, so that saves keep it.
template <class T, class Decode>
int Load(Project& p, const wxString& folder, const char* name, const char* warning, std::vector<T>& out,
         Decode decode, bool* opened = nullptr)
{
    p.unreadRecordFiles.erase(name);
    std::string bytes;
    FileReadResult r = ReadWholeFile(FilePath(folder, name), bytes);
    if (r == FileReadResult::Missing)
        return 0;
    Project::UnreadRecordFile unread;
    unread.folder = folder;
    if (r == FileReadResult::Failed) {
        wxLogWarning(_("%s %s: it cannot be read; it is kept as it is"), wxGetTranslation(warning), name);
        p.unreadRecordFiles[name] = unread;
        return -1;
    }
    if (opened)
        *opened = true;
    bool versionRead = true;
    const bool decoded = decode(bytes, out, &versionRead);
    if (decoded && versionRead)
        return 1;
    if (!decoded)
        wxLogWarning(_("%s %s: it is damaged; it is kept as it is"), wxGetTranslation(warning), name);
    else
        wxLogWarning(_("%s %s: this designer does not read its version; it is kept as it is"),
                     wxGetTranslation(warning), name);
    out.clear();
    unread.held = true;
    unread.bytes = std::move(bytes);
    p.unreadRecordFiles[name] = std::move(unread);
    return -1;
}

// What a save of the kind would hold now, before its passwords are protected.
void NoteItemsAtLoad(Project& p, const char* name, const std::string& items)
{
    auto it = p.unreadRecordFiles.find(name);
    if (it != p.unreadRecordFiles.end())
        it->second.itemsAtLoad = items;
}

// The lanes as a save writes them: a lane without a polygon gets its box's corners.
std::vector<Lane> LanesToSave(Project& p)
{
    std::vector<Lane> copy;
    // Grab threads read the lane polygons under this lock.
    wxMutexLocker lock(LanesMutex);
    for (size_t i = 0; i < p.lanes.GetCount(); ++i) {
        Lane& lane = p.lanes[i];
        if (lane.shape.empty())
            AssignShape(lane.shape, ShapeFromBox(lane.X1, lane.Y1, lane.X2, lane.Y2));
        copy.push_back(lane);
    }
    return copy;
}

std::vector<StoredRecord<Board>> BoardsToSave(Project& p)
{
    wxMutexLocker lock(BoardsMutex);   // every board plug-in call is made under it
    return Stored(p.boards);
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
    wxString lossy;
    const std::string bytes = EncodeLanes(LanesToSave(*this), &lossy);
    const int kept = KeepUnread(*this, folder, "lanes.dat", bytes, kPublicMode);
    if (kept != 0)
        return kept < 0 ? -1 : 0;
    return Save(*this, folder, "lanes.dat", bytes, kPublicMode, "Cannot save lanes file", lossy);
}

namespace {

// The save of a kind whose settings may hold passwords.
template <class R, class Encode>
int SaveWithSecrets(Project& p, const wxString& folder, const char* name, std::vector<StoredRecord<R>> stored,
                    Encode encode, const char* warning)
{
    const int kept = KeepUnread(p, folder, name, encode(stored, nullptr), kPrivateMode);
    if (kept != 0)
        return kept < 0 ? -1 : 0;
    if (!ProtectSecrets(stored, KeyBox(p.startFolder), name))
        return -1;
    wxString lossy;
    const std::string bytes = encode(stored, &lossy);
    return Save(p, folder, name, bytes, kPrivateMode, warning, lossy);
}

}  // namespace

int Project::SaveBoard(const wxString& folder)
{
    return SaveWithSecrets(*this, folder, "boards.dat", BoardsToSave(*this), EncodeBoards, "Cannot save boards file");
}

int Project::SaveTrigger(const wxString& folder)
{
    return SaveWithSecrets(*this, folder, "triggers.dat", Stored(triggers), EncodeTriggers,
                           "Cannot save triggers file");
}

int Project::SaveCamera(const wxString& folder)
{
    return SaveWithSecrets(*this, folder, "cameras.dat", Stored(cameras), EncodeCameras, "Cannot save cameras file");
}

int Project::SaveIntegrator(const wxString& folder)
{
    return SaveWithSecrets(*this, folder, "integrators.dat", Stored(integrators), EncodeIntegrators,
                           "Cannot save integrators file");
}

int Project::SaveProcessor(const wxString& folder)
{
    return SaveWithSecrets(*this, folder, "processors.dat", Stored(processors), EncodeProcessors,
                           "Cannot save processors file");
}

int Project::LoadLane(const wxString& folder)
{
    std::vector<Lane> loaded;
    int r = Load(*this, folder, "lanes.dat", "Cannot load ROIs file", loaded, DecodeLanes);
    if (r < 0)
        NoteItemsAtLoad(*this, "lanes.dat", EncodeLanes(LanesToSave(*this)));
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
    int r = Load(*this, folder, "boards.dat", "Cannot load boards file", loaded, DecodeBoards);
    if (r < 0)
        NoteItemsAtLoad(*this, "boards.dat", EncodeBoards(BoardsToSave(*this)));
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
    int r = Load(*this, folder, "triggers.dat", "Cannot load triggers file", loaded, DecodeTriggers);
    if (r < 0)
        NoteItemsAtLoad(*this, "triggers.dat", EncodeTriggers(Stored(triggers)));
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
    int r = Load(*this, folder, "cameras.dat", "Cannot load cameras file", loaded, DecodeCameras);
    if (r < 0)
        NoteItemsAtLoad(*this, "cameras.dat", EncodeCameras(Stored(cameras)));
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
    int r = Load(*this, folder, "integrators.dat", "Cannot load integrators file", loaded, DecodeIntegrators);
    if (r < 0)
        NoteItemsAtLoad(*this, "integrators.dat", EncodeIntegrators(Stored(integrators)));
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
    int r = Load(*this, folder, "processors.dat", "Cannot load processors file", loaded, DecodeProcessors, &opened);
    if (opened) {
        // The running processors go as soon as the file is open, whatever it holds.
        wxMutexLocker lock(ProcessorsMutex);
        for (size_t i = 0; i < processors.GetCount(); ++i) {
            if (processors[i].plugin)
                processors[i].plugin->Stop(processors[i].name, processors[i].id);
        }
        processors.Empty();
    }
    if (r < 0)
        NoteItemsAtLoad(*this, "processors.dat", EncodeProcessors(Stored(processors)));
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
