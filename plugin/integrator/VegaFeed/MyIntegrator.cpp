/*
 * Turns plates pushed over TCP into pictures, store rows and summaries. Start makes the store and
 * then the listener; frames pass through ProcessFrame into the scene recorder, and ProcessResult
 * empties the listener's slots for one read, draws on the newest kept frame, queues the row, posts
 * the summary and registers the scene pictures. The store and the listener exist only from Start
 * to Stop, so Stop and ProcessResult test them for null.
 */
#include "MyIntegrator.h"

#include <cstdio>
#include <wx/window.h>

#include "MessageIds.h"
#include "PushedReadMessages.h"
#include "StoreFolders.h"
#include "StoreForms.h"
#include "TransitPicture.h"
#include "VegaNaming.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"
#include "Utf8Text.h"

namespace vegafeed {

MyIntegrator::MyIntegrator(Clock& c, std::string folder, Clock& tc, SceneRecorder::WallClock n)
    : clock(c), threadClock(tc), programFolder(folder.empty() ? PluginProgramFolder() : std::move(folder)),
      now(n), scenes(c, n) {}

MyIntegrator::~MyIntegrator() { Stop("", 0); }

wxString MyIntegrator::GetSettings(int) { return BuildVegaDescription(settings); }

int MyIntegrator::SetSettings(wxString text)
{
    const bool reset = text.Find("<RESET><\\RESET>") != wxNOT_FOUND;
    // The count restarts before the answer is parsed, so an answer refused with -1 restarts it
    // too; a reset leaves it running.
    if (!reset) frameCounter = 0;
    return ApplyVegaSettings(settings, text);
}

std::string MyIntegrator::SceneFolder() const { return ResolveFolder(ToUtf8(settings.sceneFolder), programFolder); }

// Built anew for each frame, so changed settings reach the recorder with the next one. The store
// pointer is borrowed, and null while nothing is started.
SceneSettings MyIntegrator::CurrentSceneSettings() const
{
    SceneSettings s;
    s.preFrames = settings.preFrames;
    s.postFrames = settings.postFrames;
    s.framesDelay = settings.framesDelay;
    s.folder = SceneFolder();
    s.useSubfolders = settings.useSubfolders != 0;
    s.siteName = siteName;
    s.siteId = siteId;
    s.store = store.get();
    return s;
}

int MyIntegrator::Start(PluginStartArgs args)
{
    Stop("", 0);
    siteId = args.placeId;
    siteName = args.placeName;
    eventSink = args.mainFrame;
    // A flag outside 0 and 1 turns its check on: -1 becomes 1, while 0 stays off.
    if (settings.checkWhitelist < 0 || settings.checkWhitelist > 1) settings.checkWhitelist = 1;
    if (settings.checkBlacklist < 0 || settings.checkBlacklist > 1) settings.checkBlacklist = 1;
    if (settings.laneId < 0) settings.laneId = 1;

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
    s.learningMinutes = settings.learningMinutes;
    s.switches = VegaStoreSwitches();
    // The store runs before the listener does, so the first read pushed already finds somewhere to
    // put its row.
    store = std::make_unique<DBThread>(s, programFolder, threadClock);
    store->Run();

    fprintf(stderr, "Integrator %s Start lth on port %d\n", ToUtf8(settings.instanceName).c_str(), settings.listenPort);
    listener = std::make_unique<ListenThread>(this, settings.listenPort, settings.instanceName,
                                              [this] { return settings.instanceName; }, clock);
    listener->Run();
    return 0;
}

int MyIntegrator::Stop(wxString, int)
{
    const std::string name = ToUtf8(settings.instanceName);
    fprintf(stderr, "VegaFeed %s: closing the integrator\n", name.c_str());
    if (listener) {
        fprintf(stderr, "VegaFeed %s: closing the listener\n", name.c_str());
        // The socket closes first so that no new sender connects while the store thread ends.
        listener->CloseListenSocket();
    }
    fprintf(stderr, "VegaFeed %s: closing the store thread\n", name.c_str());
    if (store) store->Stop();
    listener.reset();
    store.reset();
    scenes.ClearRing();
    fprintf(stderr, "VegaFeed %s: kept images cleared\n", name.c_str());
    return 0;
}

int MyIntegrator::ProcessFrame(FrameArgs args)
{
    fprintf(stderr, "UpdateIntegrator is called\n");
    const bool scene = args.place == "<VIEWMARK>";
    if (!scene) ++frameCounter;
    // Returns 0 when the recorder declines the frame, else the count, which scene frames leave as
    // it was.
    if (!scenes.Intake(args, scene, frameCounter, CurrentSceneSettings())) return 0;
    return frameCounter;
}

wxString MyIntegrator::ProcessResult(ResultArgs)
{
    // The listener's read and the host's own call can both arrive here; under the lock one of them
    // takes all the slots, and the other finds no plate and returns an empty text.
    std::lock_guard<std::mutex> lock(resultMutex);
    if (!listener) return wxString();
    wxString plate, imageId, date, time, country, countryCode, direction;
    // Every slot is emptied before the plate is tested, so a read without a plate cannot leave its
    // country or box to the next one.
    listener->TakeText(kVegaPlate, plate, true);
    listener->TakeText(kVegaImageId, imageId, true);
    listener->TakeText(kVegaDate, date, true);
    listener->TakeText(kVegaTime, time, true);
    listener->TakeText(kVegaCountry, country, true);
    const bool hasCode = listener->TakeText(kVegaCountryCode, countryCode, true);
    const bool hasDirection = listener->TakeText(kVegaDirection, direction, true);
    SlotRect rect;
    if (!listener->TakeRect(rect, true)) rect = SlotRect();
    const int countryId = hasCode ? LeadingInteger(ToUtf8(countryCode)) : 0;
    const int outgoing = hasDirection ? VegaOutgoing(ToUtf8(direction)) : 0;
    if (plate.empty()) return wxString();

    fprintf(stderr, "SET INTEGRATOR %s PLATE:%s\n", ToUtf8(settings.instanceName).c_str(), ToUtf8(plate).c_str());
    // Taken once, so the day folder, the row, the summary and the scene pictures carry the same
    // time.
    const wxDateTime readTime = now();

    std::string folder = SceneFolder();
    std::string path;
    if (!folder.empty()) {
        if (settings.useSubfolders) folder = JoinPath(folder, ToUtf8(readTime.Format("%Y-%m-%d")));
        if (!DirExists(folder)) MakeDirs(folder);
        // A pushed id such as ../../x becomes ______x here. A path that still falls outside the
        // folder is cleared below, which drops the picture but keeps the row and the summary.
        const std::string id = SafeName(VegaImageId(ToUtf8(imageId), ToUtf8(plate), ToUtf8(date), ToUtf8(time)));
        path = JoinPath(folder, id + ".jpg");
        if (!PathIsUnder(folder, path)) path.clear();
    }
    if (!path.empty()) {
        if (std::optional<SceneFrame> frame = scenes.Newest()) {
            frame->x = rect.x;
            frame->y = rect.y;
            frame->width = rect.width;
            frame->height = rect.height;
            DrawTransitBanner(plate, path, *frame, siteName);
        }
    }
    const wxString imagePath = wxString::FromUTF8(path);
    // Twelve fields joined by double colons, the fifth a fixed dash; the numeric country id stands
    // before the country text.
    const wxString summary = wxString::Format("%s::%s::%s::%s::%s::%d::%s::%d::%d::%d::%d::%d", plate,
                                              settings.instanceName, readTime.Format("%d-%m-%Y %H:%M:%S"), imagePath,
                                              "-", countryId, country, outgoing, rect.x, rect.y, rect.width,
                                              rect.height);
    if (store) {
        fprintf(stderr, "ADDED 'TRANSITO' PLATE: %s\n", ToUtf8(plate).c_str());
        TransitRecord t;
        t.plate = plate;
        t.laneName = settings.instanceName;
        t.placeId = siteId;
        t.imageFile = imagePath;
        t.laneId = settings.laneId;
        t.direction = outgoing;
        t.transitTime = readTime;
        t.countryId = countryId;
        t.isoCountry = country;
        t.roiX = rect.x;
        t.roiY = rect.y;
        t.roiWidth = rect.width;
        t.roiHeight = rect.height;
        store->AddTransit(t);
    }
    if (eventSink) PostDorvMessage(eventSink, kReadEventId, summary);
    if (settings.preFrames > 0 || settings.postFrames > 0) scenes.RegisterSave(plate, readTime);
    return summary;
}

} // namespace vegafeed
