/*
 * Copies incoming frames into an age-bounded ring and, some time after each read, writes the
 * pictures nearest to it. Intake drives everything: it stores scene-lane frames, then RunDueSaves
 * passes due entries from RegisterSave to SaveSceneFrames, so without further frames no pending
 * save is carried out. The ring and the pending list each have a mutex, and the pending one is
 * taken first.
 */
#include "SceneFrames.h"

#include <new>

#include "DBThread.h"
#include "FrameStamp.h"
#include "SceneSelection.h"
#include "TransitPicture.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"
#include "Utf8Text.h"

std::optional<SceneFrame> MakeSceneFrame(const FrameArgs& args, std::uint32_t tick, int number, bool readStamp)
{
    if (!args.data || args.width <= 0 || args.height <= 0) return std::nullopt;
    SceneFrame f;
    try {
        // The rows are read as packed 3-byte pixels whatever args.depth says, so data must hold
        // width * height * 3 bytes. The clone makes the frame independent of the caller's buffer.
        f.image = cv::Mat(args.height, args.width, CV_8UC3, args.data, static_cast<size_t>(args.width) * 3).clone();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    f.captureTime = args.time;
    if (readStamp && args.depth > 0) {
        // The stamp is read only when the frame holds more than its 12 bytes.
        const unsigned long long bytes =
            static_cast<unsigned long long>(args.width) * static_cast<unsigned long long>(args.height) *
            static_cast<unsigned long long>(args.depth);
        // The length passed to the stamp reader is that of the copy, not the size computed from
        // depth.
        const size_t copied = f.image.total() * 3;
        if (bytes > static_cast<unsigned long long>(kFrameStampSize)) {
            if (std::optional<wxDateTime> t = ReadFrameStamp(f.image.data, copied)) f.captureTime = *t;
        }
    }
    f.tick = tick;
    f.number = number;
    f.laneName = args.laneName;
    return f;
}

SceneRecorder::SceneRecorder(Clock& c, WallClock n) : clock(c), now(std::move(n)) {}

bool SceneRecorder::Intake(const FrameArgs& args, bool sceneLane, int frameNumber, const SceneSettings& s)
{
    std::optional<SceneFrame> f = MakeSceneFrame(args, clock.Tick(), sceneLane ? 0 : frameNumber, true);
    if (!f) return false;
    if (sceneLane) {
        std::lock_guard<std::mutex> lock(frameMutex);
        ring.push_back(std::move(*f));
        const std::uint32_t t = clock.Tick();
        // Five times the span of the wanted moments plus a second: 2 pre and 2 post frames at 500
        // ms keep frames for 4 * 500 * 5 + 1000 = 11000 ms.
        const long long maxAge =
            (static_cast<long long>(s.preFrames) + s.postFrames) * static_cast<long long>(s.framesDelay) * 5 + 1000;
        for (auto it = ring.begin(); it != ring.end();) {
            if (static_cast<long long>(TickElapsed(it->tick, t)) > maxAge)
                it = ring.erase(it);
            else
                ++it;
        }
    }
    // The frame lock is released by now, as it must be: SaveSceneFrames takes it again, and the
    // mutex is not recursive. Frames of other lanes also trigger due saves.
    if (s.preFrames > 0 || s.postFrames > 0) RunDueSaves(s);
    return true;
}

// An entry is erased after its one attempt, even if no picture came of it. RegisterSave waits
// while pictures are being written, since the pending lock is held throughout.
void SceneRecorder::RunDueSaves(const SceneSettings& s)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    const std::uint32_t t = clock.Tick();
    // With 2 post frames at 500 ms a save becomes due more than 1000 ms after it was registered.
    const long long wait = static_cast<long long>(s.postFrames) * s.framesDelay;
    for (auto it = pending.begin(); it != pending.end();) {
        // Due once the last moment after the read is past.
        if (static_cast<long long>(TickDiff(it->tick, t)) > wait) {
            SaveSceneFrames(*it, s);
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

// The returned frame shares its pixels with the ring, so writing to them would change the kept
// frame too.
std::optional<SceneFrame> SceneRecorder::Newest() const
{
    std::lock_guard<std::mutex> lock(frameMutex);
    if (ring.empty()) return std::nullopt;
    return ring.back();
}

// The tick decides when the save runs, while readTime decides which frames it picks.
void SceneRecorder::RegisterSave(const wxString& plate, const wxDateTime& readTime)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending.push_back(PendingSceneSave{clock.Tick(), plate, readTime});
}

void SceneRecorder::ClearRing()
{
    std::lock_guard<std::mutex> lock(frameMutex);
    ring.clear();
}

size_t SceneRecorder::RingSize() const
{
    std::lock_guard<std::mutex> lock(frameMutex);
    return ring.size();
}

size_t SceneRecorder::PendingCount() const
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    return pending.size();
}

std::string SceneRecorder::DayFolder(const SceneSettings& s) const
{
    if (s.folder.empty() || !s.useSubfolders) return s.folder;
    // The day is that of saving, not of the read, so a read just before midnight can land in the
    // next day's folder.
    return JoinPath(s.folder, ToUtf8(now().Format("%d_%m_%Y")));
}

// A plate that SafeName leaves as AB123, read on 5 March 2030 at 14:07:09.042, gives
// AB123-05_03_2030_14_07_09_042-02.jpg for sequence 2.
std::string ScenePictureName(const SceneSettings&, const std::string& folder, const wxString& plate,
                             const wxDateTime& readTime, int sequence)
{
    if (folder.empty()) return std::string();
    const std::string time = readTime.IsValid() ? ToUtf8(readTime.Format("%d_%m_%Y_%H_%M_%S")) : std::string("_");
    char tail[32];
    snprintf(tail, sizeof tail, "_%03d-%02d.jpg", readTime.IsValid() ? readTime.GetMillisecond() : 0, sequence);
    const std::string path = JoinPath(folder, SafeName(ToUtf8(plate)) + "-" + time + tail);
    return PathIsUnder(folder, path) ? path : std::string();
}

void SceneRecorder::SaveSceneFrames(const PendingSceneSave& save, const SceneSettings& s)
{
    std::lock_guard<std::mutex> lock(frameMutex);
    if (ring.empty() || s.folder.empty()) return;
    std::vector<wxDateTime> times;
    times.reserve(ring.size());
    // Invalid times are kept as well, so that each index matches the ring. The lock must be held
    // until the last use of t.frame, or the indexes could point to other frames.
    for (const SceneFrame& f : ring) times.push_back(f.captureTime);
    const std::vector<SceneTarget> targets =
        SelectSceneFrames(times, save.readTime, s.preFrames, s.postFrames, s.framesDelay);
    if (targets.empty()) return;
    const std::string folder = DayFolder(s);
    if (!DirExists(folder)) MakeDirs(folder);
    int position = 0;
    for (const SceneTarget& t : targets) {
        const std::string file = ScenePictureName(s, folder, save.plate, save.readTime, t.imageNumber);
        if (file.empty()) continue;
        SceneFrame copy = ring[t.frame];
        copy.x = copy.y = copy.width = copy.height = 0;
        DrawTransitBanner(save.plate, file, copy, s.siteName);
        if (s.store) {
            TransitImageRow row;
            row.imagePath = wxString::FromUTF8(file);
            row.plate = save.plate;
            row.readTime = save.readTime;
            row.imageTime = copy.captureTime;
            row.siteId = s.siteId;
            row.position = position;
            row.sceneFlag = 1;
            s.store->AddImage(row);
        }
        // Counts from 0 over the pictures handled, without gaps, whereas imageNumber skips targets
        // that found no frame.
        ++position;
    }
}
