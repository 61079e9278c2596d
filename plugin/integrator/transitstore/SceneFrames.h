#pragma once
// The frames a pushed-read integrator keeps of its scene lane, and the scene pictures it
// saves some time after each read: the frames captured nearest the moments before, at and
// after the read. The ring is bounded by age; a pending save is carried out once its last
// moment is past, while frames keep coming.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <opencv2/core.hpp>
#include <wx/datetime.h>
#include <wx/string.h>

#include "PluginArgs.h"
#include "platform/Tick.h"

class DBThread;

struct SceneFrame {
    std::uint32_t tick = 0;      // when it was taken in
    int number = 0;              // 0 for scene frames
    cv::Mat image;               // RGB, shared between copies
    wxDateTime captureTime;
    wxString label = "--";
    int x = 0, y = 0, width = 0, height = 0;   // plate box of a transit picture
    wxString laneName;
};

struct PendingSceneSave {
    std::uint32_t tick = 0;
    wxString plate;
    wxDateTime readTime;
};

// The integrator's settings and links that the scene pictures use, read at each use.
struct SceneSettings {
    int preFrames = 0;
    int postFrames = 0;
    int framesDelay = 500;
    std::string folder;          // resolved scene images folder; empty: no scene pictures
    bool useSubfolders = true;
    wxString siteName;
    int siteId = 0;
    DBThread* store = nullptr;
};

// A frame as the integrator keeps it: the pixels copied, the capture time from the frame's
// stamp when it carries a valid one, else the call's time. None when the frame has no pixels
// or its copy cannot be made.
std::optional<SceneFrame> MakeSceneFrame(const FrameArgs& args, std::uint32_t tick, int number, bool readStamp);

class SceneRecorder {
public:
    using WallClock = std::function<wxDateTime()>;
    explicit SceneRecorder(Clock& clock = Clock::System(), WallClock now = [] { return wxDateTime::UNow(); });

    // The frame intake: a scene-lane frame joins the ring (frames older than the age limit
    // leave it); then the due pending saves run. False when no frame could be made.
    bool Intake(const FrameArgs& args, bool sceneLane, int frameNumber, const SceneSettings& s);
    // A copy of the newest frame of the ring.
    std::optional<SceneFrame> Newest() const;
    void RegisterSave(const wxString& plate, const wxDateTime& readTime);
    // Saves the pictures of one read from the ring; rows to the store when there is one.
    void SaveSceneFrames(const PendingSceneSave& save, const SceneSettings& s);
    // Releases every kept frame; pending saves stay.
    void ClearRing();

    size_t RingSize() const;
    size_t PendingCount() const;
    // "<folder>" or "<folder>/dd_mm_yyyy" of the current local date.
    std::string DayFolder(const SceneSettings& s) const;
    wxDateTime Now() const { return now(); }
    Clock& GetClock() { return clock; }

private:
    void RunDueSaves(const SceneSettings& s);

    Clock& clock;
    WallClock now;
    mutable std::mutex pendingMutex;   // taken before frameMutex when both are held
    std::deque<PendingSceneSave> pending;
    mutable std::mutex frameMutex;
    std::deque<SceneFrame> ring;
};

// A file name part from outside data, and a file path that must lie in its folder: empty
// when it would not.
std::string ScenePictureName(const SceneSettings& s, const std::string& folder, const wxString& plate,
                             const wxDateTime& readTime, int sequence);
