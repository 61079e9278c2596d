#pragma once
// The record one red-light integrator shares with its threads and its settings dialog, and
// the tracker in it: single plate reads become vehicle tracks; a track that crosses the
// stop line towards the enforced side is a transit, and its plate is voted from its reads.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/string.h>

#include "DorvApi.h"
#include "SignalSettings.h"
#include "platform/Tick.h"

namespace signalwatch {

struct TrackRead {
    wxString plate;
    int confidence = 0;
    cv::Rect box;
    cv::Point centre;
    std::uint32_t tick = 0;
    int frameNumber = 0;
};

struct VehicleTrack {
    std::uint32_t lastUpdate = 0;
    int reported = 0;
    std::vector<TrackRead> reads;
};

class TransitTracker {
public:
    explicit TransitTracker(Clock& clock = Clock::System());

    // Settings, written by the GUI thread while the lanes are stopped and read afterwards.
    SignalSettings settings;
    // Replaces the settings while the settings dialog's sampling may be deciding.
    void ApplySettings(const SignalSettings& s);
    std::atomic<int> placeId{0};
    // Number of the last plate-lane frame received; recorded with every read.
    std::atomic<int> frameCounter{0};

    // The working stop line (the one the tracker and the preview use).
    StopLine GetStopLine() const;
    void SetStopLine(const StopLine& line);

    // Light-phase start times.
    void SetYellowStart(const wxDateTime& t);
    void SetRedStart(const wxDateTime& t);
    void GetPhaseStarts(wxDateTime& red, wxDateTime& yellow) const;

    // Where the preview events of the settings dialog's sampling go: the main window, or
    // the dialog while it is open. Returns the target it replaces; once it has returned, no
    // message reaches the old target any more.
    wxEvtHandler* SetEventTarget(wxEvtHandler* target);
    wxEvtHandler* EventTarget() const;
    // Tells the target that a new preview picture is ready (ID_PREVIEW_UPDATE), unless the
    // last such message is still waiting to be handled: a grab thread faster than the GUI
    // thread then cannot flood its queue. The target calls PreviewAnnounceHandled() when it
    // takes the message.
    void AnnouncePreview();
    void PreviewAnnounceHandled();

    // The latest lane crop of the settings dialog's sampling (the tracker keeps image as
    // given), and the copy of it taken at a decision (shown for a while by the preview).
    void SetPreview(const cv::Mat& image);
    void ClearPreview();
    bool Snapshot(cv::Mat& image, std::uint32_t& tick) const;
    // Draws a read's box into the preview image, when there is one.
    void DrawOnPreview(const cv::Rect& box);

    enum class PreviewState { None, TooSmall, Ready };
    // What the preview paints at tick now: the tracks and the stop line are drawn into the
    // preview image itself, then image receives a copy of it, and snapshot a copy of the
    // crossing snapshot while it is younger than a second (else it is left empty).
    PreviewState ComposePreview(std::uint32_t now, cv::Mat& image, cv::Mat& snapshot);

    Clock& TickClock() { return clock; }

    // tick: when the read's frame was taken; it times the track, not when the read arrives.
    void AddRead(const wxString& plate, const cv::Rect& box, int confidence, std::uint32_t tick);
    void MergeTracks();
    // 1 when a track was decided in this call. plate: "NORES" unless a vote winner set it.
    // now: the tick of the frame being read; tracks without a read for CONSERR ms before it
    // are dropped first.
    int DecideTransit(wxString* plate, std::uint32_t now);
    // Frame number of the read nearest the stop line's midpoint, or -1 without reads.
    int FindStopLineFrame() const;
    void ClearTracks();

    std::vector<VehicleTrack> Tracks() const;
    std::uint32_t LastDecisionTick() const { return lastDecisionTick.load(); }

private:
    Clock& clock;

    mutable std::mutex targetLock;
    wxEvtHandler* eventTarget = nullptr;
    bool previewAnnounced = false;   // under targetLock

    mutable std::mutex stopLock;
    StopLine stopLine;

    mutable std::mutex phaseLock;
    wxDateTime redStart, yellowStart;

    mutable std::mutex previewLock;
    cv::Mat preview;
    cv::Mat snapshot;
    int snapshotFlag = 0;
    std::uint32_t snapshotTick = 0;

    mutable std::mutex trackLock;
    std::vector<VehicleTrack> tracks;
    std::atomic<std::uint32_t> lastDecisionTick{0};
};

}  // namespace signalwatch
