/*
 * Runs one lane whose plates come from the network instead of from the host's frames. Start brings
 * up the store and then the listener; ProcessFrame keeps images in the scene recorder;
 * ProcessResult takes the waiting plate and turns it into a picture, a store row and a summary.
 * Settings are read afresh at most steps, but port, lane checks and tolerances are copied in Start
 * and need a new Start to take effect.
 */
#include "MyIntegrator.h"

#include <cstdio>

#include "StoreFolders.h"
#include "StoreForms.h"
#include "TransitPicture.h"
#include "platform/Paths.h"
#include "Utf8Text.h"

namespace edgefeed {

MyIntegrator::MyIntegrator(Clock& c, std::string folder, Clock& tc, SceneRecorder::WallClock n)
    : clock(c), threadClock(tc), programFolder(folder.empty() ? PluginProgramFolder() : std::move(folder)),
      now(n), scenes(c, n) {}

MyIntegrator::~MyIntegrator() { Stop("", 0); }

wxString MyIntegrator::GetSettings(int) { return BuildEdgeDescription(settings); }

int MyIntegrator::SetSettings(wxString text)
{
    // An ordinary answer restarts the frame count, even one that then fails with -1; a reset
    // leaves the count running.
    if (text.Find("<RESET><\\RESET>") == wxNOT_FOUND) frameCounter = 0;
    return ApplyEdgeSettings(settings, text);
}

// Built anew for each use, so changed settings reach the next frame. The store pointer is only
// borrowed and is null while the integrator is stopped.
SceneSettings MyIntegrator::CurrentSceneSettings() const
{
    SceneSettings s;
    s.preFrames = settings.preFrames;
    s.postFrames = settings.postFrames;
    s.framesDelay = settings.framesDelay;
    s.folder = ResolveFolder(ToUtf8(settings.sceneFolder), programFolder);
    s.useSubfolders = settings.useSubfolders != 0;
    s.siteName = siteName;
    s.siteId = siteId;
    s.store = store.get();
    return s;
}

int MyIntegrator::Start(PluginStartArgs args)
{
    // Ends an earlier run first, so a second Start does not meet its own listener on the port.
    Stop("", 0);
    siteId = args.placeId;
    siteName = args.placeName;
    if (settings.checkWhitelist < 0 || settings.checkWhitelist > 1) settings.checkWhitelist = 1;
    if (settings.checkBlacklist < 0 || settings.checkBlacklist > 1) settings.checkBlacklist = 1;
    if (settings.laneId < 0) settings.laneId = 1;
    if (settings.direction < 0 || settings.direction > 1) settings.direction = 0;

    TransitStoreSettings s;
    s.server = args.dbServer;
    s.database = args.dbName;
    s.user = args.dbUser;
    s.password = args.dbPassword;
    s.laneId = settings.laneId;
    s.checkWhitelist = settings.checkWhitelist == 1;
    s.checkBlacklist = settings.checkBlacklist == 1;
    s.notWhitelistedCode = 1;
    s.blacklistedCode = 4;
    s.expiredCode = 2;
    s.whitelistTolerance = settings.whitelistTolerance;
    s.blacklistTolerance = settings.blacklistTolerance;
    s.switches = EdgeStoreSwitches();
    store = std::make_unique<DBThread>(s, programFolder, threadClock);
    store->Run();

    fprintf(stderr, "Integrator %s Start lth on port %d\n", ToUtf8(settings.instanceName).c_str(), settings.listenPort);
    // The name is passed twice: as a fixed copy and as a function that looks it up at each
    // delivery, so the log shows both after a rename.
    listener = std::make_unique<ListenThread>(settings.listenPort, settings.instanceName,
                                              [this] { return settings.instanceName; }, clock);
    listener->Run();
    return 0;
}

// Safe to repeat or to call before Start, since both pointers are tested. The listener closes
// first, so no new plates come in while the store is ending. Both arguments are ignored.
int MyIntegrator::Stop(wxString, int)
{
    const std::string name = ToUtf8(settings.instanceName);
    fprintf(stderr, "EdgeFeed %s: closing the integrator\n", name.c_str());
    if (listener) {
        fprintf(stderr, "EdgeFeed %s: closing the listener\n", name.c_str());
        listener->CloseListenSocket();
    }
    fprintf(stderr, "EdgeFeed %s: closing the store thread\n", name.c_str());
    if (store) store->Stop();
    listener.reset();
    store.reset();
    scenes.ClearRing();
    fprintf(stderr, "EdgeFeed %s: kept images cleared\n", name.c_str());
    return 0;
}

int MyIntegrator::ProcessFrame(FrameArgs args)
{
    // Only lane frames advance the counter; scene frames get its present value. A frame the
    // recorder does not take returns 0, though a lane frame has then already been counted.
    const bool scene = args.place == "<VIEWMARK>";
    if (!scene) ++frameCounter;
    if (!scenes.Intake(args, scene, frameCounter, CurrentSceneSettings())) return 0;
    return frameCounter;
}

wxString MyIntegrator::ProcessResult(ResultArgs)
{
    if (!listener) return wxString();
    const wxString plate = listener->TakePlate();
    if (plate.empty()) return wxString();
    fprintf(stderr, "SET INTEGRATOR %s PLATE:%s\n", ToUtf8(settings.instanceName).c_str(), ToUtf8(plate).c_str());
    wxDateTime t = now();
    // Whole seconds keep file name, summary and row alike: 14:07:09.250 gives 14_07_09_000 in the
    // name.
    t.SetMillisecond(0);

    const SceneSettings scene = CurrentSceneSettings();
    const std::string folder = scenes.DayFolder(scene);
    std::string path;
    if (!folder.empty()) {
        if (!DirExists(folder)) MakeDirs(folder);
        // The name the read-time scene picture gets too: that one replaces this one later.
        path = ScenePictureName(scene, folder, plate, t, settings.preFrames + 1);
    }
    // The picture number is preFrames + 1: with one frame before the read, this is -02, between
    // -01 and -03. If no frame has arrived yet, nothing is drawn here.
    if (!path.empty()) {
        if (std::optional<SceneFrame> frame = scenes.Newest()) DrawTransitBanner(plate, path, *frame, siteName);
    }
    const wxString imagePath = wxString::FromUTF8(path);
    const wxString summary = wxString::Format("%s::%s::%s::%s::%s", plate, settings.instanceName,
                                              t.Format("%d-%m-%Y %H:%M:%S"), imagePath, "-");
    if (store) {
        TransitRecord r;
        r.plate = plate;
        r.laneName = settings.instanceName;
        r.placeId = siteId;
        r.imageFile = imagePath;
        r.laneId = settings.laneId;
        r.direction = settings.direction;
        r.transitTime = t;
        store->AddTransit(r);
    }
    // With both counts at zero no save is registered, and the picture drawn above remains.
    if (settings.preFrames > 0 || settings.postFrames > 0) {
        fprintf(stderr, "Add saving aux frames BEF:%d AFTER:%d\n", settings.preFrames, settings.postFrames);
        scenes.RegisterSave(plate, t);
    }
    return summary;
}

} // namespace edgefeed
