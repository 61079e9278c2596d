/*
 * Keeps recent camera frames in two bounded lists, plate and scene, and lets one worker thread
 * turn violation requests into banner pictures on disk plus image rows for the sink. Frames,
 * requests and phase starts come in through short calls that hold one lock each. The worker's pass
 * copies the requests, waits for a request until frames later than its post-transit span have
 * arrived, then selects, draws and writes from a copied frame list. Run starts the worker, Stop or
 * destruction joins it.
 */
#include "SalvaFramesThread.h"

#include <algorithm>
#include "Utf8Text.h"

#include "BannerImage.h"
#include "FrameSelection.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"

namespace signalwatch {

namespace {

// Signed distance, negative when "to" lies before "from". An invalid time gives 0, because
// wxDateTime arithmetic needs valid operands.
std::int32_t MsBetween(const wxDateTime& from, const wxDateTime& to)
{
    if (!from.IsValid() || !to.IsValid()) return 0;
    return static_cast<std::int32_t>((to - from).GetMilliseconds().GetValue());
}

// Clamps a PRE or POST setting into the allowed range: -4 becomes 0, 70 becomes 50.
int SequenceSide(int setting) { return std::min(std::max(setting, 0), SalvaFramesThread::kMaxSequenceSide); }

}  // namespace

SalvaFramesThread::SalvaFramesThread(const SavingSettings& s, ImageRowSink r, Clock& c, ImageFileWriter w)
    : settings(s), rows(std::move(r)), clock(c), writer(w ? std::move(w) : ImageFileWriter(WriteRgbImage))
{
    // Both phases start as "now", so rows saved before the first light change still get deltas
    // from valid times.
    yellowStart = redStart = wxDateTime::UNow();
    yellowTick = clock.Tick();
}

// Joins the worker before the members it uses go away; destroying a std::thread that is still
// joinable would end the program.
SalvaFramesThread::~SalvaFramesThread() { Stop(); }

void SalvaFramesThread::Run()
{
    // A second Run does nothing until Stop has joined the first thread. The flag is cleared before
    // the new thread starts, or its loop would end at once after an earlier Stop.
    if (thread.joinable()) return;
    stopRequested = false;
    thread = std::thread([this] { Entry(); });
}

// Must not be called from the row sink or the file writer while they run on the worker, since the
// thread would then join itself. A repeated call finds nothing to join.
void SalvaFramesThread::Stop()
{
    stopRequested = true;
    if (thread.joinable()) thread.join();
}

void SalvaFramesThread::Entry()
{
    while (!stopRequested.load()) {
        RunPass();
        clock.SleepMs(10);
    }
}

// A kind counts as wanted when it has pictures before or after the transit. Requests and frames
// use the same test, so a kind with both settings at 0 or below gathers neither.
bool SalvaFramesThread::Wanted(Kind k) const
{
    return k == kOcr ? (settings.preOcr > 0 || settings.postOcr > 0)
                     : (settings.preScene > 0 || settings.postScene > 0);
}

// One violation may enter both lists, and each copy is then saved or dropped on its own. The
// result is 1 even if neither kind is wanted.
int SalvaFramesThread::RequestSave(ViolationRecord record)
{
    std::lock_guard<std::mutex> lock(requestLock);
    if (Wanted(kOcr)) ocrRequests.push_back(record);
    if (Wanted(kScene)) sceneRequests.push_back(record);
    return 1;
}

int SalvaFramesThread::AddOcrFrame(FrameEntry entry)
{
    if (!Wanted(kOcr)) return 1;
    // Keeps twice the span of one sequence: with 2 frames before, 3 after and 200 ms between them,
    // frames up to 2000 ms older than the newest stay.
    const long long maxAge = 2LL * (settings.preOcr + settings.postOcr) * settings.delayOcr;
    std::lock_guard<std::mutex> lock(ocrLock);
    const wxDateTime newest = entry.captureTime;
    ocrFrames.push_back(std::move(entry));
    if (newest.IsValid()) {
        // The whole list is searched, not just its front, so an old frame behind one with an
        // invalid time is found too. Frames without a valid time leave only through the count
        // limit below.
        for (auto it = ocrFrames.begin(); it != ocrFrames.end();) {
            if (it->captureTime.IsValid() && (newest - it->captureTime).GetMilliseconds().GetValue() > maxAge)
                it = ocrFrames.erase(it);
            else
                ++it;
        }
    }
    while (ocrFrames.size() > kMaxOcrFrames) ocrFrames.pop_front();
    return 1;
}

int SalvaFramesThread::AddSceneFrame(FrameEntry entry)
{
    if (!Wanted(kScene)) return 1;
    std::lock_guard<std::mutex> lock(sceneLock);
    sceneFrames.push_back(std::move(entry));
    while (sceneFrames.size() > kMaxSceneFrames) sceneFrames.pop_front();
    return 1;
}

// Takes the two locks one after the other, never together, so no lock order arises. Requests stay
// queued; Work drops those it reaches while their frame list is empty.
void SalvaFramesThread::ClearFrames()
{
    {
        std::lock_guard<std::mutex> lock(sceneLock);
        sceneFrames.clear();
    }
    std::lock_guard<std::mutex> lock(ocrLock);
    ocrFrames.clear();
}

void SalvaFramesThread::SetYellowStart(const wxDateTime& t)
{
    std::lock_guard<std::mutex> lock(phaseLock);
    yellowStart = t;
    // Taken under the same lock as the time, so SetRedStart measures from the tick of this same
    // yellow.
    yellowTick = clock.Tick();
}

void SalvaFramesThread::SetRedStart(const wxDateTime& t)
{
    std::lock_guard<std::mutex> lock(phaseLock);
    redStart = t;
    // The yellow length comes from the ticks at the two calls, not from the times passed in. The
    // unsigned 32-bit difference survives a counter wrap: from 4294967000 to 200 gives 496.
    yellowDurationMs = static_cast<std::uint32_t>(clock.Tick() - yellowTick);
}

size_t SalvaFramesThread::OcrFrameCount() const
{
    std::lock_guard<std::mutex> lock(ocrLock);
    return ocrFrames.size();
}

size_t SalvaFramesThread::SceneFrameCount() const
{
    std::lock_guard<std::mutex> lock(sceneLock);
    return sceneFrames.size();
}

size_t SalvaFramesThread::PendingRequests() const
{
    std::lock_guard<std::mutex> lock(requestLock);
    return ocrRequests.size() + sceneRequests.size();
}

// Works without the thread as well, as long as no stop is set. The request lock is free while Work
// runs, so RequestSave does not wait for pictures being encoded.
void SalvaFramesThread::RunPass()
{
    for (Kind kind : {kScene, kOcr}) {
        std::deque<ViolationRecord> pending;
        {
            std::lock_guard<std::mutex> lock(requestLock);
            pending = kind == kScene ? sceneRequests : ocrRequests;
        }
        // Only this thread removes requests, and new ones are appended: the copied ones stay
        // the list's first entries until removed here.
        size_t done = 0;
        for (const ViolationRecord& request : pending) {
            if (stopRequested.load()) break;
            // A request that is not due stays first in its list and ends this kind's turn until
            // the next pass. Saved and dropped requests both fall through to the removal below.
            if (Work(kind, request) == 0) break;   // later requests are later still
            ++done;
            std::lock_guard<std::mutex> lock(requestLock);
            std::deque<ViolationRecord>& list = kind == kScene ? sceneRequests : ocrRequests;
            if (!list.empty()) list.pop_front();
        }
        (void)done;
    }
}

// Decides on a copy of the frame list, so frames can be added or aged out while the sequence is
// being saved.
int SalvaFramesThread::Work(Kind kind, const ViolationRecord& request)
{
    std::deque<FrameEntry> frames;
    {
        std::lock_guard<std::mutex> lock(kind == kScene ? sceneLock : ocrLock);
        frames = kind == kScene ? sceneFrames : ocrFrames;   // the pixels are shared, not copied
    }
    if (frames.empty()) return -1;
    const int post = SequenceSide(kind == kScene ? settings.postScene : settings.postOcr);
    const int delay = kind == kScene ? settings.delayScene : settings.delayOcr;
    const wxDateTime& newest = frames.back().captureTime;
    // Without valid times the request could never become due and would block those behind it, so
    // it is dropped.
    if (!newest.IsValid() || !request.transitTime.IsValid()) return -1;
    // The newest frame must lie beyond the last wanted moment: with 3 frames after the transit and
    // 200 ms between them, 600 ms still waits and 601 ms saves.
    if ((newest - request.transitTime).GetMilliseconds().GetValue() <= static_cast<long long>(post) * delay) return 0;
    SaveSequence(kind, request, frames);
    return 1;
}

void SalvaFramesThread::SaveSequence(Kind kind, const ViolationRecord& request, const std::deque<FrameEntry>& frames)
{
    if (settings.imageFolder.empty()) return;
    const int pre = SequenceSide(kind == kScene ? settings.preScene : settings.preOcr);
    const int post = SequenceSide(kind == kScene ? settings.postScene : settings.postOcr);
    const int delay = kind == kScene ? settings.delayScene : settings.delayOcr;
    std::vector<wxDateTime> times;
    times.reserve(frames.size());
    // One time per frame in the same order, so the frame index in a selected target also fits the
    // frame list.
    for (const FrameEntry& f : frames) times.push_back(f.captureTime);

    // The day the pictures are saved names the folder, not the day the frames were taken.
    std::string folder = settings.imageFolder;
    if (settings.useSubfolders) folder = JoinPath(folder, ToUtf8(wxDateTime::Now().Format("%d_%m_%Y")));
    const std::string plate = SafeName(ToUtf8(request.plate));
    const char* suffix = kind == kScene ? "SCENE" : "OCR";

    for (const SaveTarget& t : SelectSaveFrames(times, request.transitTime, pre, post, delay)) {
        if (stopRequested.load()) break;   // a stop waits for one picture at most
        const FrameEntry& frame = frames[t.frame];
        if (!DirExists(folder)) MakeDirs(folder);
        // Millisecond 7 and file index 3 end an OCR name in "_007-03_OCR.jpg".
        const std::string name = ToUtf8(wxString::Format("%s-%s_%03d-%02d_%s.jpg", wxString::FromUTF8(plate),
                                                       frame.captureTime.Format("%d_%m_%Y_%H_%M_%S"),
                                                       frame.captureTime.GetMillisecond(), t.fileIndex, suffix));
        const std::string path = JoinPath(folder, name);
        const cv::Mat picture = DrawBannerImage(request.plate, frame);
        if (!picture.empty() && PathIsUnder(settings.imageFolder, path)) writer(path, picture);
        if (!rows) continue;
        TransitImageRow row;
        row.imagePath = wxString::FromUTF8(path);
        row.plate = request.plate;
        row.readTime = request.transitTime;
        row.imageTime = frame.captureTime;
        {
            // Both deltas are taken under one lock, which is released before the sink runs. A
            // frame taken 300 ms before the red start gets a red delta of -300.
            std::lock_guard<std::mutex> lock(phaseLock);
            row.redDelta = MsBetween(redStart, frame.captureTime);
            row.yellowDelta = MsBetween(yellowStart, frame.captureTime);
        }
        row.siteId = request.placeId;
        row.position = t.position;
        row.sceneFlag = kind == kScene ? 1 : 0;
        rows(row);
    }
}

cv::Mat SalvaFramesThread::DrawBannerImage(const wxString& plate, const FrameEntry& frame) const
{
    // Only 8-bit three-channel pictures are drawn on; others give an empty result, which
    // SaveSequence does not write.
    if (frame.image.empty() || frame.image.type() != CV_8UC3) return cv::Mat();
    // The pixels are shared with the frame lists, so the banner goes onto a deep copy.
    cv::Mat canvas = frame.image.clone();
    const int w = canvas.cols, h = canvas.rows;
    DrawBannerBand(canvas, FirstBannerLine(plate, frame.captureTime, settings.place));
    // The multiplication comes before the division to keep integer precision: a 1920 by 1080
    // picture gives 19, 45, 85 and 1920.
    DrawLineInBox(canvas, SecondBannerLine(frame), w / 100, h * 42 / 1000, h * 79 / 1000, w);
    return canvas;
}

wxString SalvaFramesThread::SecondBannerLine(const FrameEntry& frame) const
{
    std::int64_t duration;
    std::int32_t sinceRed;
    {
        // Copies both values under one lock so that they belong to the same red start; the
        // formatting runs outside it. The yellow length is 0 until SetRedStart has been called
        // once.
        std::lock_guard<std::mutex> lock(phaseLock);
        duration = yellowDurationMs;
        sinceRed = MsBetween(redStart, frame.captureTime);
    }
    return wxString::Format("Durata Giallo: %1.1fs - T da inizio rosso::%04dms - Apparato: %d %s",
                            RoundedYellowSeconds(duration), sinceRed, settings.placeId, settings.placeName);
}

}  // namespace signalwatch
