/*
 * Runs the plug-in's life cycle and frame buffers: it starts and stops the store and picture
 * threads, copies incoming frames, and saves the scene pictures around a transit once later frames
 * have had time to arrive. Closing a vehicle queues a scene job; a later ProcessFrame call finds
 * it due, hands its pictures to the image thread and their rows to the store. Frames and scene
 * jobs have a lock each, and the scene-job lock comes first when both are held.
 */
#include "MyIntegrator.h"

#include <new>

#include "SceneSelection.h"
#include "StoreFolders.h"
#include "Utf8Text.h"
#include "platform/SafeName.h"
#include "platform/Paths.h"

MyIntegrator::MyIntegrator(Clock& c, std::string folder, Clock& tc)
    : clock(c), threadClock(tc), programFolder(folder.empty() ? PluginProgramFolder() : std::move(folder)) {}

MyIntegrator::~MyIntegrator() { Stop("", 0); }

wxString MyIntegrator::GetSettings(int) { return BuildSettingsDescription(settings); }

int MyIntegrator::SetSettings(wxString text)
{
    const int result = ApplySettingsText(settings, text);
    // A reset also returns 1 but creates no folder, hence the second test.
    if (result == 1 && text.Find("<RESET><\\RESET>") == wxNOT_FOUND) {
        const std::string scene = ImageFolder(settings.sceneFolder);
        if (!scene.empty() && !DirExists(scene)) MakeDirs(scene);
    }
    return result;
}

std::string MyIntegrator::ImageFolder(const wxString& setting) const
{
    return ResolveFolder(ToUtf8(setting), programFolder);
}

int MyIntegrator::Start(PluginStartArgs args)
{
    Stop("", 0);
    siteId = args.placeId;
    siteName = args.placeName;
    lprFrameNumber = 0;
    lastTransitTick = 0;
    emptyReadCount = 0;
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        lprFrames.clear();
    }
    if (settings.checkWhitelist < 0 || settings.checkWhitelist > 1) settings.checkWhitelist = 1;
    if (settings.checkBlacklist < 0 || settings.checkBlacklist > 1) settings.checkBlacklist = 1;
    if (settings.laneId < 0) settings.laneId = 1;
    if (settings.direction < 0 || settings.direction > 2) settings.direction = 2;

    // Filled once per Start: a later SetSettings does not change these values until the plug-in is
    // started again.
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
    store = std::make_unique<DBThread>(s, programFolder, threadClock);
    store->Run();
    imageThread = std::make_unique<SaveImageThread>(siteName, threadClock);
    imageThread->Run();
    return 0;
}

int MyIntegrator::Stop(wxString, int)
{
    // Both threads are stopped before their objects are destroyed, and the image thread first
    // writes what is queued. The null checks let Stop run before Start or twice in a row.
    if (store) store->Stop();
    if (imageThread) imageThread->Stop();
    store.reset();
    imageThread.reset();
    std::lock_guard<std::mutex> lock(frameMutex);
    lprFrames.clear();
    sceneFrames.clear();
    return 0;
}

size_t MyIntegrator::LprFrameCount() const
{
    std::lock_guard<std::mutex> lock(frameMutex);
    return lprFrames.size();
}

size_t MyIntegrator::SceneFrameCount() const
{
    std::lock_guard<std::mutex> lock(frameMutex);
    return sceneFrames.size();
}

size_t MyIntegrator::PendingSceneJobs() const
{
    std::lock_guard<std::mutex> lock(sceneJobMutex);
    return sceneJobs.size();
}

int MyIntegrator::ProcessFrame(FrameArgs args)
{
    const bool scene = args.place == "<VIEWMARK>";
    int& counter = scene ? sceneFrameNumber : lprFrameNumber;
    // The number is taken before the frame is checked, so a rejected frame uses one up too; a read
    // of it later finds no buffered frame with its number. After 1000000 comes 0.
    if (++counter > kFrameNumberWrap) counter = 0;
    const int number = counter;

    BufferedFrame frame;
    frame.tick = clock.Tick();
    frame.number = number;
    frame.captureTime = args.time;
    frame.laneName = args.laneName;
    if (!args.data || args.width <= 0 || args.height <= 0) return 0;
    try {
        // The Mat only wraps the caller's bytes, three per pixel without row padding; clone makes
        // the copy that can outlive the call.
        frame.image = cv::Mat(args.height, args.width, CV_8UC3, args.data, static_cast<size_t>(args.width) * 3).clone();
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const cv::Exception&) {
        return 0;
    }

    {
        std::lock_guard<std::mutex> lock(frameMutex);
        if (!scene) {
            // When the buffer is full the new frame is dropped and the older ones stay, until
            // closing the vehicle empties it.
            if (lprFrames.size() < kMaxLprFrames) lprFrames.push_back(std::move(frame));
        } else {
            sceneFrames.push_back(std::move(frame));
            // With 2 frames before, 2 after and a delay of 250 ms this is 5 * 4 * 250 = 5000 ms.
            // The 5LL makes the product 64-bit.
            const std::int64_t maxAge = 5LL * (settings.preFrames + settings.postFrames) * settings.framesDelay;
            const std::uint32_t now = clock.Tick();
            for (auto it = sceneFrames.begin(); it != sceneFrames.end();) {
                if (static_cast<std::int64_t>(TickDiff(it->tick, now)) > maxAge)
                    it = sceneFrames.erase(it);
                else
                    ++it;
            }
        }
    }
    // Called only after the block above has released frameMutex: SaveSceneImages locks it again,
    // which would deadlock here.
    if (settings.preFrames > 0 || settings.postFrames > 0) DispatchSceneJobs();
    return number;
}

void MyIntegrator::DispatchSceneJobs()
{
    std::lock_guard<std::mutex> lock(sceneJobMutex);
    const std::uint32_t now = clock.Tick();
    // Two later frames at 250 ms give 500, so a job is due from 501 ms after its tick.
    const std::int64_t wait = static_cast<std::int64_t>(settings.postFrames) * settings.framesDelay;
    for (auto it = sceneJobs.begin(); it != sceneJobs.end();) {
        // Due once its last target lies in the past: the frames after the read are here.
        if (static_cast<std::int64_t>(TickDiff(it->tick, now)) > wait) {
            SaveSceneImages(*it);
            it = sceneJobs.erase(it);
        } else {
            ++it;
        }
    }
}

int MyIntegrator::QueueImage(const wxString& plate, const std::string& fileName, const BufferedFrame& frame)
{
    // There is no image thread before Start or after Stop; the picture is then refused.
    if (!imageThread) return -1;
    imageThread->AddJob(plate, fileName, frame);
    return 0;
}

void MyIntegrator::SaveSceneImages(const SceneJob& job)
{
    // Held to the end because the targets name frames by their index in sceneFrames, which an
    // erase in between would shift.
    std::lock_guard<std::mutex> lock(frameMutex);
    std::vector<wxDateTime> times;
    times.reserve(sceneFrames.size());
    for (const BufferedFrame& f : sceneFrames) times.push_back(f.captureTime);
    const std::vector<SceneTarget> targets =
        SelectSceneFrames(times, job.readTime, settings.preFrames, settings.postFrames, settings.framesDelay);
    std::string folder = ImageFolder(settings.sceneFolder);
    if (folder.empty()) return;   // no folder: no scene pictures
    // The subfolder is the day of saving, while the file name carries the capture time.
    if (settings.useSubfolders) folder = JoinPath(folder, std::string(wxDateTime::Now().Format("%d_%m_%Y").utf8_str()));
    if (!targets.empty() && !DirExists(folder)) MakeDirs(folder);
    int position = 0;
    // Only the file name uses this form; the store row keeps the plate as read.
    const std::string plate = SafeName(std::string(job.plate.utf8_str()));
    for (const SceneTarget& t : targets) {
        const BufferedFrame& frame = sceneFrames[t.frame];
        const wxString name = wxString::Format("%s-%s_%03d-%02d.jpg", wxString::FromUTF8(plate),
                                               frame.captureTime.Format("%d_%m_%Y_%H_%M_%S"),
                                               frame.captureTime.GetMillisecond(), t.imageNumber);
        const std::string file = JoinPath(folder, std::string(name.utf8_str()));
        QueueImage(job.plate, file, frame);
        if (store) {
            TransitImageRow row;
            row.imagePath = wxString::FromUTF8(file);
            row.plate = job.plate;
            row.readTime = job.readTime;
            row.imageTime = frame.captureTime;
            row.siteId = siteId;
            row.position = position;
            row.sceneFlag = 1;
            row.secondText = job.plate;
            store->AddImage(row);
        }
        ++position;
    }
}
