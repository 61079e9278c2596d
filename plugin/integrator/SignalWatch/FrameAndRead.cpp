// The two slots a running lane feeds: frames into the ring and to the saving thread, reads
// into the tracker and, when a vehicle crossed, the transit.
#include "MyIntegrator.h"
#include "Utf8Text.h"

#include <cstdio>
#include <iterator>
#include <new>

#include "FrameStamp.h"
#include "ViolationImage.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"

namespace signalwatch {

namespace {

// Months count from 0 in wxDateTime, hence the + 1: 5 March gives 05-03-2024 14:07:09.250.
wxString SummaryTime(const wxDateTime& t)
{
    const wxDateTime::Tm tm = t.GetTm();
    return wxString::Format("%02d-%02d-%04d %02d:%02d:%02d.%03d", tm.mday, tm.mon + 1, tm.year, tm.hour, tm.min, tm.sec,
                            tm.msec);
}

}  // namespace

// Returns the new number for a lane frame, the unchanged count for a scene frame, and 0 for one
// that is refused or cannot be copied.
int MyIntegrator::ProcessFrame(FrameArgs args)
{
    if (args.width < 10 || args.height < 10 || !args.data) return 0;
    const bool scene = args.place == "<VIEWMARK>";
    // Widened before multiplying, so a large image does not overflow int.
    const size_t bytes = static_cast<size_t>(args.width) * static_cast<size_t>(args.height) * 3;
    // Scene frames are timed on arrival and lane frames by the host's time; a stamp found in the
    // image data overrides either.
    wxDateTime time = scene ? wxDateTime::UNow() : args.time;
    if (static_cast<long long>(args.width) * args.height * args.depth > 12) {
        if (const std::optional<wxDateTime> stamp = ReadFrameStamp(args.data, bytes)) time = *stamp;
    }

    FrameEntry entry;
    entry.tick = clock.Tick();
    entry.captureTime = time;
    entry.laneName = args.laneName;
    if (!scene) entry.frameNumber = ++tracker.frameCounter;
    try {
        // The inner Mat only wraps the caller's buffer; clone gives the entry its own pixels,
        // which outlive the call. If that fails, the number already given to a lane frame is
        // simply skipped.
        entry.image = cv::Mat(args.height, args.width, CV_8UC3, args.data).clone();
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const cv::Exception&) {
        return 0;
    }
    // Scene frames stay out of the ring, which therefore holds only numbered lane frames for
    // ProcessResult to search.
    if (scene) {
        if (saver) saver->AddSceneFrame(entry);
        return tracker.frameCounter.load();
    }
    {
        std::lock_guard<std::mutex> lock(ringLock);
        // Dropping the oldest first keeps the ring within kRingSize. The copy pushed and the one
        // given to the saver share their pixels, as copies of a cv::Mat do, so neither may be
        // drawn on.
        if (ring.size() >= kRingSize) ring.pop_front();
        ring.push_back(entry);
    }
    if (saver) saver->AddOcrFrame(entry);
    return entry.frameNumber;
}

// A plate AB123CD caught at 14:07:09.250 on 5 March 2024 gives
// AB123CD-05_03_2024_14_07_09_250.jpg. The day folder follows the current date, not the capture
// time. Without an image folder only the bare name is returned.
std::string MyIntegrator::ImageFileName(const wxString& plate, const wxDateTime& captureTime) const
{
    const std::string name = ToUtf8(wxString::Format("%s-%s_%03d.jpg", wxString::FromUTF8(SafeName(ToUtf8(plate))),
                                                   captureTime.Format("%d_%m_%Y_%H_%M_%S"),
                                                   captureTime.GetMillisecond()));
    if (imageFolder.empty()) return name;
    std::string folder = imageFolder;
    if (tracker.settings.useSubfolders) folder = JoinPath(folder, ToUtf8(wxDateTime::Now().Format("%d_%m_%Y")));
    return JoinPath(folder, name);
}

wxString MyIntegrator::ProcessResult(ResultArgs args)
{
    wxString summary;
    wxString decided = "NORES";
    if (args.confidence <= 0) return summary;

    // A read is timed by its frame (the newest in the ring, the package's own), not by when
    // it arrives: an earlier read's report may have held the lane thread for a while.
    std::uint32_t now;
    {
        std::lock_guard<std::mutex> lock(ringLock);
        now = ring.empty() ? clock.Tick() : ring.back().tick;
    }
    // The read must be in the tracker before tracks are merged, and merging comes before the
    // decision, which may rest on the joined track.
    tracker.AddRead(args.plate, cv::Rect(args.x, args.y, args.width, args.height), args.confidence, now);
    tracker.MergeTracks();
    bool complete = tracker.DecideTransit(&decided, now) != 0;
    const SignalSettings& s = tracker.settings;

    if (complete) {
        wxString key = decided;
        // The replaced form serves as key, file name and reported plate, so lookups and entries in
        // reportedPlates always agree.
        key.Replace("*", "_");
        const auto last = reportedPlates.find(key);
        // Without an earlier report the time is counted from tick 0; it is then only printed and
        // decides nothing.
        const std::int32_t since = last == reportedPlates.end() ? TickDiff(0, now) : TickDiff(last->second, now);
        printf("TRJFOUND %s LASTRES:%s DT:%d %d\n", ToUtf8(decided).c_str(),
               last == reportedPlates.end() ? "" : ToUtf8(last->first).c_str(), static_cast<int>(since), s.timeout);
        decided = key;
        if (last != reportedPlates.end()) {
            printf("DISCARD\n");
            // With a timeout of 5000 and a report at tick 10000, a decision at 13000 is dropped,
            // and one at 15000 passes.
            if (since < s.timeout) complete = false;
        }
    }

    // Copied out of the ring so that the lock is free again before the slow file work; frames can
    // keep coming in meanwhile.
    FrameEntry chosen;
    bool haveFrame = false;
    if (complete) {
        const int number = tracker.FindStopLineFrame();
        std::lock_guard<std::mutex> lock(ringLock);
        if (!ring.empty()) {
            // Starts with the newest frame and switches to the one at the stop line if the ring
            // still holds it.
            chosen = ring.back();
            for (const FrameEntry& e : ring)
                if (e.frameNumber == number) chosen = e;
            haveFrame = true;
        }
    }
    // A decision without a frame to document it is not reported, and does not suppress the
    // plate's next report.
    if (haveFrame) {
        // Plates whose hold has run out suppress nothing any more.
        for (auto it = reportedPlates.begin(); it != reportedPlates.end();)
            it = TickDiff(it->second, now) >= s.timeout ? reportedPlates.erase(it) : std::next(it);
        reportedPlates[decided] = now;
        const std::string file = ImageFileName(decided, chosen.captureTime);
        const wxString fileText = wxString::FromUTF8(file);
        summary = wxString::Format("%s::%s::%s::%s::%s", decided, instanceName, SummaryTime(chosen.captureTime),
                                   fileText, "-");
        // Fetched once, so the store row and the picture show the same phase starts.
        wxDateTime red, yellow;
        tracker.GetPhaseStarts(red, yellow);
        if (store) {
            TransitRecord t;
            t.plate = decided;
            t.laneName = instanceName;
            t.placeId = tracker.placeId.load();
            t.imageFile = fileText;
            t.laneId = s.laneId;
            t.direction = s.direction;
            t.transitTime = chosen.captureTime;
            t.redStart = red;
            t.yellowStart = yellow;
            store->AddTransit(t);
        }
        // Without an image folder neither a picture nor a scene save is asked for, but the summary
        // and the row still go out. The cut at the last slash relies on the folder being set.
        if (!imageFolder.empty()) {
            const std::string folder = file.substr(0, file.rfind('/'));
            // The name contains plate text, so the finished path is checked to lie under the image
            // folder before anything is created.
            if (PathIsUnder(imageFolder, file)) {
                if (!DirExists(folder)) MakeDirs(folder);
                printf("Save image %s\n", file.c_str());
                SaveViolationImage(decided, file, chosen, BannerPlace{s.town, s.address}, red, yellow);
                printf("Save image end\n");
            }
            if (saver) {
                ViolationRecord v;
                v.tick = chosen.tick;
                v.transitTime = chosen.captureTime;
                v.placeId = tracker.placeId.load();
                v.plate = decided;
                saver->RequestSave(v);
            }
        }
        fflush(stdout);
    }
    // Reached by every read with a positive confidence, whether or not it led to a report, and
    // only after the frame has been chosen.
    TrimRing();
    return summary;
}

void MyIntegrator::TrimRing()
{
    // The older half goes; the newest entry, the frame of the package being read, stays for
    // the package's further reads.
    std::lock_guard<std::mutex> lock(ringLock);
    const size_t n = ring.size();
    // Rounds up: of 5 entries 3 go and 2 stay. A single entry would give 1, so the next line
    // lowers it to 0; an empty ring also gives 0.
    size_t drop = (n + 1) / 2;
    if (drop >= n) drop = n ? n - 1 : 0;
    ring.erase(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace signalwatch
