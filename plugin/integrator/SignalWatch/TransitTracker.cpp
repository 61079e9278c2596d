/*
 * Joins single plate reads into vehicle tracks and decides when a track has crossed the stop line.
 * AddRead extends or starts tracks, MergeTracks removes doubles, and DecideTransit drops stale
 * tracks, tests the rest and votes on the plate. The preview image, the marks drawn on it and the
 * snapshot taken at a decision are kept alongside. Separate locks guard the tracks, preview, stop
 * line, light phases and event target; where tracks and preview are both needed, trackLock comes
 * first, and the stop line is copied before either is taken.
 */
#include "TransitTracker.h"
#include "MessageIds.h"
#include "PreviewDrawing.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace signalwatch {

namespace {

double Length(int dx, int dy) { return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy); }

// Widened to 64 bits before multiplying, so large offsets don't overflow an int. Callers compare
// with 25, which is 5 pixels, without taking a root.
std::int64_t SquaredLength(int dx, int dy)
{
    return static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy;
}

cv::Point Midpoint(const StopLine& l) { return cv::Point((l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2); }

// The unit normal towards one side of the line, from a point 30 px off the midpoint.
struct Normal {
    double ux = 0, uy = 0;
    double length = 0;
};

// Turns the line's angle by about a quarter turn, plus for side 1 and minus otherwise. For a line
// from 0,0 to 100,0 the midpoint is 50,0: side 1 gives the point 50,30 and the normal 0,1, down in
// the image; side 0 gives 0,-1. A line whose ends coincide counts as horizontal, since atan2(0, 0)
// is 0.
Normal NormalOf(const StopLine& l, int side)
{
    const cv::Point m = Midpoint(l);
    const float a = std::atan2(static_cast<float>(l.y1 - l.y0), static_cast<float>(l.x1 - l.x0));
    const float a2 = side == 1 ? a + 1.57075f : a - 1.57075f;
    const int px = static_cast<int>(m.x + 30 * std::cos(a2));
    const int py = static_cast<int>(m.y + 30 * std::sin(a2));
    Normal n;
    n.length = Length(px - m.x, py - m.y);
    // Guards the division; the normal stays 0,0 for a zero length, and DecideTransit skips lengths
    // up to 1.
    if (n.length > 0) {
        n.ux = static_cast<float>((px - m.x) / n.length);
        n.uy = static_cast<float>((py - m.y) / n.length);
    }
    return n;
}

// Whether the track crossed from the near side to the side the normal points to.
bool Crossed(const VehicleTrack& t, const cv::Point& m, const Normal& u)
{
    // Keeps the latest far read and the earliest near read, by tick rather than by place in the
    // list. Near at 100 and far at 300 is a crossing; far at 100 and near at 300 is not.
    bool far = false, near = false;
    std::uint32_t latestFar = 0, earliestNear = 0;
    for (const TrackRead& r : t.reads) {
        const int wx = r.centre.x - m.x, wy = r.centre.y - m.y;
        const double len = Length(wx, wy);
        // A read on the midpoint has no usable direction, and dividing by its length could divide
        // by zero.
        if (len <= 1.0) continue;
        // The cosine between the normal and the way from the midpoint to the read: its sign tells
        // the side. Values up to 0.01, such as a read right on the line, count as near.
        const double s = (wx / len) * u.ux + (wy / len) * u.uy;
        if (s > 0.01) {
            if (!far || TickDiff(latestFar, r.tick) > 0) latestFar = r.tick;
            far = true;
        } else {
            if (!near || TickDiff(earliestNear, r.tick) < 0) earliestNear = r.tick;
            near = true;
        }
    }
    return far && near && TickDiff(earliestNear, latestFar) >= 0;
}

// Compares centres to the exact pixel and ignores the ticks. Tracks that AddRead extended with the
// same read, or copied from the same first read, match here.
bool SharePosition(const VehicleTrack& a, const VehicleTrack& b)
{
    for (const TrackRead& ra : a.reads)
        for (const TrackRead& rb : b.reads)
            if (ra.centre == rb.centre) return true;
    return false;
}

}  // namespace

TransitTracker::TransitTracker(Clock& c) : clock(c)
{
    // Gives both phases a valid time before the first light change is reported.
    redStart = yellowStart = wxDateTime::UNow();
}

StopLine TransitTracker::GetStopLine() const
{
    std::lock_guard<std::mutex> lock(stopLock);
    return stopLine;
}

void TransitTracker::SetStopLine(const StopLine& line)
{
    std::lock_guard<std::mutex> lock(stopLock);
    stopLine = line;
}

void TransitTracker::SetYellowStart(const wxDateTime& t)
{
    std::lock_guard<std::mutex> lock(phaseLock);
    yellowStart = t;
}

void TransitTracker::SetRedStart(const wxDateTime& t)
{
    std::lock_guard<std::mutex> lock(phaseLock);
    redStart = t;
}

void TransitTracker::GetPhaseStarts(wxDateTime& red, wxDateTime& yellow) const
{
    // Both times are copied under one lock, so neither can change between the two reads.
    std::lock_guard<std::mutex> lock(phaseLock);
    red = redStart;
    yellow = yellowStart;
}

void TransitTracker::ApplySettings(const SignalSettings& s)
{
    // The decision reads its settings under the track lock.
    std::lock_guard<std::mutex> lock(trackLock);
    settings = s;
}

wxEvtHandler* TransitTracker::SetEventTarget(wxEvtHandler* target)
{
    std::lock_guard<std::mutex> lock(targetLock);
    wxEvtHandler* old = eventTarget;
    eventTarget = target;
    // A message still queued to the old target is never taken by the new one.
    previewAnnounced = false;
    return old;
}

wxEvtHandler* TransitTracker::EventTarget() const
{
    std::lock_guard<std::mutex> lock(targetLock);
    return eventTarget;
}

void TransitTracker::AnnouncePreview()
{
    // Queued under the lock, so that a target being replaced never gets one more.
    std::lock_guard<std::mutex> lock(targetLock);
    // At most one announcement is outstanding per target. The receiver has to call
    // PreviewAnnounceHandled, or no further one is posted until the target is set again.
    if (!eventTarget || previewAnnounced) return;
    previewAnnounced = true;
    PostDorvMessage(eventTarget, ID_PREVIEW_UPDATE, 0);
}

void TransitTracker::PreviewAnnounceHandled()
{
    std::lock_guard<std::mutex> lock(targetLock);
    previewAnnounced = false;
}

void TransitTracker::DrawOnPreview(const cv::Rect& box)
{
    std::lock_guard<std::mutex> lock(previewLock);
    if (!preview.empty()) DrawReadBox(preview, box);
}

// The marks are drawn into the stored preview itself, and the caller gets clones it can use
// without a lock. The shot is filled only while the snapshot is less than 1000 ticks old;
// otherwise it stays empty.
TransitTracker::PreviewState TransitTracker::ComposePreview(std::uint32_t now, cv::Mat& image, cv::Mat& shot)
{
    image.release();
    shot.release();
    // The stop line is copied first: its lock is never held with another.
    const StopLine line = GetStopLine();
    std::unique_lock<std::mutex> tracksGuard(trackLock);
    std::lock_guard<std::mutex> previewGuard(previewLock);
    if (preview.empty()) return PreviewState::None;
    if (preview.cols < 10 || preview.rows < 10) return PreviewState::TooSmall;
    DrawTracks(preview, tracks, settings.recLen);
    // The tracks are no longer needed once drawn, so AddRead need not wait for the cloning.
    tracksGuard.unlock();
    DrawStopLine(preview, line);
    image = preview.clone();
    if (snapshotFlag && !snapshot.empty() && TickElapsed(snapshotTick, now) < 1000) shot = snapshot.clone();
    return PreviewState::Ready;
}

void TransitTracker::SetPreview(const cv::Mat& image)
{
    std::lock_guard<std::mutex> lock(previewLock);
    // A cv::Mat assignment shares the pixels, so later drawing also shows in the caller's image,
    // and the caller must not write to it afterwards.
    preview = image;
}

void TransitTracker::ClearPreview()
{
    std::lock_guard<std::mutex> lock(previewLock);
    preview.release();
    snapshot.release();
    snapshotFlag = 0;
    snapshotTick = 0;
}

bool TransitTracker::Snapshot(cv::Mat& image, std::uint32_t& tick) const
{
    std::lock_guard<std::mutex> lock(previewLock);
    // Shares the pixels with the stored snapshot. A new decision stores a fresh clone instead of
    // overwriting them, so the image handed out keeps its content.
    image = snapshot;
    tick = snapshotTick;
    return snapshotFlag != 0;
}

// Tries three steps in turn: refresh tracks whose last box holds the centre, extend tracks whose
// motion fits, or start new tracks. The first step that succeeds ends the call. One read may
// refresh or extend several tracks at once; MergeTracks sorts out the doubles.
void TransitTracker::AddRead(const wxString& plate, const cv::Rect& box, int confidence, std::uint32_t t)
{
    printf("Add plate %s %d %d %d %d CONF:%d\n", ToUtf8(plate).c_str(), box.x, box.y,
           box.width, box.height, confidence);
    std::lock_guard<std::mutex> lock(trackLock);
    const std::uint32_t now = t;
    TrackRead read;
    read.plate = plate;
    read.confidence = confidence;
    read.box = box;
    read.centre = cv::Point(box.x + box.width / 2, box.y + box.height / 2);
    read.tick = t;
    read.frameNumber = frameCounter.load();
    const cv::Point c = read.centre;

    // A read inside the last box of a track is the same vehicle standing: it only keeps
    // the track alive.
    bool refreshed = false;
    for (VehicleTrack& track : tracks) {
        if (track.reads.empty()) continue;
        const cv::Rect& b = track.reads.back().box;
        if (b.x <= c.x && c.x <= b.x + b.width && b.y <= c.y && c.y <= b.y + b.height) {
            // The read itself is not stored, so it adds nothing to the track's length or to the
            // plate vote.
            track.lastUpdate = now;
            refreshed = true;
        }
    }
    if (refreshed) return;

    bool extended = false;
    for (VehicleTrack& track : tracks) {
        if (track.reads.size() < 2) continue;
        const TrackRead& r1 = track.reads[track.reads.size() - 2];
        const TrackRead& r2 = track.reads.back();
        const int px = r2.centre.x - r1.centre.x, py = r2.centre.y - r1.centre.y;
        const int nx = c.x - r2.centre.x, ny = c.y - r2.centre.y;
        const std::int32_t dtPrev = TickDiff(r1.tick, r2.tick);
        const std::int32_t dtNew = TickDiff(r2.tick, t);
        // Requires 5 pixels of movement and more than 20 ticks, since shorter steps give no
        // dependable direction or speed. A dtPrev of 0 would divide by zero below.
        if (SquaredLength(nx, ny) < 25 || dtNew <= 20 || dtPrev <= 0) continue;
        const double prevLen = Length(px, py), newLen = Length(nx, ny);
        if (prevLen <= 0) continue;
        // The factor 1.001 and the clamp keep rounding from pushing the value outside acos's
        // domain. A perfectly straight continuation therefore measures about 2.6 degrees, well
        // under the limit of 30.
        const double cosine = std::max(-1.0, std::min(1.0, (static_cast<double>(nx) * px + static_cast<double>(ny) * py) /
                                                            (prevLen * 1.001 * newLen)));
        if (!(std::fabs(std::acos(cosine) * 180.0 / 3.1415) < 30.0)) continue;
        const int speed = static_cast<int>(newLen * 1000.0 / dtNew);
        // Speeds are in pixels per 1000 ticks, and the new one may be up to 1.8 times the
        // previous, with a floor of 50. After 40 pixels in 100 ticks the limit is 720: 60 pixels
        // in the next 100 ticks give 600 and pass, 80 give 800 and don't.
        const int allowed = static_cast<int>(std::max(prevLen * 1800.0 / dtPrev, 50.0));
        if (speed < 0 || speed > allowed) continue;
        track.reads.push_back(read);
        track.lastUpdate = now;
        extended = true;
    }
    if (extended) return;

    // Collected apart, because adding to tracks inside the loop would invalidate its iterators.
    // The single-read original stays beside its two-read copy, so it can still pair with another
    // read if this one belonged to a different vehicle.
    std::vector<VehicleTrack> spawned;
    for (const VehicleTrack& track : tracks) {
        if (track.reads.size() != 1) continue;
        const TrackRead& r0 = track.reads.front();
        if (SquaredLength(c.x - r0.centre.x, c.y - r0.centre.y) < 25 || TickDiff(r0.tick, t) <= 20) continue;
        VehicleTrack copy = track;
        copy.reads.push_back(read);
        copy.lastUpdate = now;
        spawned.push_back(std::move(copy));
    }
    VehicleTrack fresh;
    fresh.lastUpdate = now;
    fresh.reads.push_back(read);
    tracks.push_back(std::move(fresh));
    for (VehicleTrack& s : spawned) tracks.push_back(std::move(s));
}

// Of two tracks with at least 3 reads and a common position the longer stays, and on a tie the
// earlier. After a removal i stays put, because a different track may now be at i or the survivor
// may match yet another one.
void TransitTracker::MergeTracks()
{
    std::lock_guard<std::mutex> lock(trackLock);
    size_t i = 0;
    while (tracks.size() >= 2 && i + 1 < tracks.size()) {
        bool removed = false;
        if (tracks[i].reads.size() >= 3) {
            for (size_t j = i + 1; j < tracks.size(); ++j) {
                if (tracks[j].reads.size() < 3 || !SharePosition(tracks[i], tracks[j])) continue;
                if (tracks[i].reads.size() < tracks[j].reads.size())
                    tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(j));
                removed = true;
                break;
            }
        }
        if (!removed) ++i;
    }
}

// Returns 1 when a track is newly found to have crossed, else 0. A crossing without an accepted
// plate still returns 1, with plate left at NORES.
int TransitTracker::DecideTransit(wxString* plate, std::uint32_t now)
{
    // The stop line is copied before the track lock is taken.
    const StopLine line = GetStopLine();
    std::lock_guard<std::mutex> lock(trackLock);
    if (plate) *plate = "NORES";
    int result = 0;
    const std::int32_t holding = settings.consErr;
    // Runs before the check for a defined line, so old tracks are cleared without one too. With
    // consErr 500, a track last updated at tick 1000 goes at 1500.
    tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                [&](const VehicleTrack& t) { return TickDiff(t.lastUpdate, now) >= holding; }),
                 tracks.end());
    if (!line.defined) return 0;

    const cv::Point m = Midpoint(line);
    // A negative recLen would become a huge size_t and block every track. As the minimum may thus
    // be 0, the loop tests for empty reads itself before using front and back.
    const size_t minReads = settings.recLen > 0 ? static_cast<size_t>(settings.recLen) : 0;
    for (VehicleTrack& track : tracks) {
        if (track.reported || track.reads.size() < minReads || track.reads.empty()) continue;
        const int dx = track.reads.back().centre.x - track.reads.front().centre.x;
        const int dy = track.reads.back().centre.y - track.reads.front().centre.y;
        const double dlen = Length(dx, dy);
        if (dlen <= 1.0) continue;
        // Side 2 enforces either way: the side the track travels towards.
        const int sides[2] = {line.direction == 1 ? 1 : 0, 1};
        // For direction 2 both sides are tried. Their normals are opposite, so at most one can
        // pass the 0.4 test below.
        const int tries = line.direction == 2 ? 2 : 1;
        bool decided = false;
        for (int k = 0; k < tries && !decided; ++k) {
            const Normal u = NormalOf(line, sides[k]);
            if (u.length <= 1.0) continue;
            // The way from first to last read must lie within about 66 degrees of the normal. A
            // move of 30,-40 against the normal 0,-1 gives 0.8 and passes; driving along the line
            // gives about 0 and doesn't.
            if ((dx / dlen) * u.ux + (dy / dlen) * u.uy <= 0.4) continue;
            decided = Crossed(track, m, u);
        }
        if (!decided) continue;

        // The track stays in the list, so further reads still join it, but the mark keeps it from
        // being reported again.
        track.reported = 1;
        result = 1;
        lastDecisionTick = now;
        struct PlateVote {
            wxString plate;
            int maxConfidence;
            int count;
        };
        // Reads with a confidence above 70 vote by exact plate text. The higher count wins, then
        // the higher top confidence, then the plate seen first. Two reads of one text at 80 and 85
        // beat a single other read at 99, and pass a numMinRec of 2 but not of 3.
        std::vector<PlateVote> votes;
        for (const TrackRead& r : track.reads) {
            if (r.confidence <= 70) continue;
            auto v = std::find_if(votes.begin(), votes.end(), [&](const PlateVote& x) { return x.plate == r.plate; });
            if (v != votes.end()) {
                ++v->count;
                v->maxConfidence = std::max(v->maxConfidence, r.confidence);
            } else {
                votes.push_back(PlateVote{r.plate, r.confidence, 1});
            }
        }
        if (!votes.empty()) {
            const PlateVote* winner = &votes.front();
            for (const PlateVote& v : votes)
                if (v.count > winner->count || (v.count == winner->count && v.maxConfidence > winner->maxConfidence))
                    winner = &v;
            if (winner->count >= settings.numMinRec && plate) *plate = winner->plate;
        }
        // Taken while trackLock is held, the same order as in ComposePreview; the reverse order in
        // either place could deadlock.
        std::lock_guard<std::mutex> previewGuard(previewLock);
        if (!preview.empty()) {
            // Cloned because later drawing changes the preview's pixels in place.
            snapshot = preview.clone();
            snapshotFlag = 1;
            snapshotTick = now;
        }
    }
    return result;
}

// Gives the frame number of the stored read nearest to the line's midpoint, or -1 without reads.
// Distances are cut to whole pixels, and on a tie the read visited last wins.
int TransitTracker::FindStopLineFrame() const
{
    const cv::Point m = Midpoint(GetStopLine());
    std::lock_guard<std::mutex> lock(trackLock);
    int best = -1;
    int bestDistance = 0;
    bool any = false;
    for (const VehicleTrack& track : tracks) {
        for (const TrackRead& r : track.reads) {
            const int d = static_cast<int>(Length(r.centre.x - m.x, r.centre.y - m.y));
            if (!any || d <= bestDistance) {
                bestDistance = d;
                best = r.frameNumber;
                any = true;
            }
        }
    }
    return best;
}

void TransitTracker::ClearTracks()
{
    std::lock_guard<std::mutex> lock(trackLock);
    // The reported marks go with the tracks, so a vehicle still in view starts afresh and can be
    // reported again.
    tracks.clear();
}

std::vector<VehicleTrack> TransitTracker::Tracks() const
{
    std::lock_guard<std::mutex> lock(trackLock);
    return tracks;
}

}  // namespace signalwatch
