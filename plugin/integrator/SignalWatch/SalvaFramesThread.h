#pragma once
// Saves the picture sequence of each reported violation: frames before, at and after the
// transit, from the plate camera and from a scene camera, each under a two-line banner, and
// queues one image row per picture for the store. Its lists and requests are only copied,
// appended to or removed from under their locks; pictures are encoded from copies, so the
// lane threads never wait for a save.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FrameEntry.h"
#include "TransitRecords.h"
#include "ViolationImage.h"
#include "platform/Tick.h"

namespace signalwatch {

struct SavingSettings {
    wxString placeName;
    int placeId = 0;
    BannerPlace place;
    int useSubfolders = 0;
    std::string imageFolder;   // absolute; empty saves nothing
    int preOcr = 0, postOcr = 0, delayOcr = 0;
    int preScene = 0, postScene = 0, delayScene = 0;
};

using ImageRowSink = std::function<void(const TransitImageRow&)>;
using ImageFileWriter = std::function<bool(const std::string& path, const cv::Mat& rgb)>;

class SalvaFramesThread {
public:
    static constexpr size_t kMaxOcrFrames = 100;
    static constexpr size_t kMaxSceneFrames = 80;
    // PRE and POST settings above this are taken as this: a sequence holds at most
    // 2 * kMaxSequenceSide + 1 pictures, whatever the settings say.
    static constexpr int kMaxSequenceSide = 50;

    // rows: where image rows go (the store), may be empty. writer: how a picture is written.
    SalvaFramesThread(const SavingSettings& settings, ImageRowSink rows, Clock& clock = Clock::System(),
                      ImageFileWriter writer = ImageFileWriter());
    ~SalvaFramesThread();
    SalvaFramesThread(const SalvaFramesThread&) = delete;
    SalvaFramesThread& operator=(const SalvaFramesThread&) = delete;

    void Run();
    // Ends the loop and waits; a sequence being saved ends after its current picture (those
    // written stay, with their rows), requests not yet worked off are dropped.
    void Stop();
    bool StopRequested() const { return stopRequested.load(); }

    int RequestSave(ViolationRecord record);
    int AddOcrFrame(FrameEntry entry);
    int AddSceneFrame(FrameEntry entry);
    void ClearFrames();
    void SetYellowStart(const wxDateTime& t);
    void SetRedStart(const wxDateTime& t);

    // One pass of the loop: every request whose later frames have arrived is saved.
    void RunPass();

    // A picture of the sequence: the band, the first line, and the yellow length, the time
    // since the red start and the place on the second.
    cv::Mat DrawBannerImage(const wxString& plate, const FrameEntry& frame) const;
    wxString SecondBannerLine(const FrameEntry& frame) const;

    size_t OcrFrameCount() const;
    size_t SceneFrameCount() const;
    size_t PendingRequests() const;
    const SavingSettings& Settings() const { return settings; }

private:
    enum Kind { kOcr, kScene };
    bool Wanted(Kind k) const;
    // 1: saved, 0: not due yet, -1: dropped (no frames).
    int Work(Kind kind, const ViolationRecord& request);
    void SaveSequence(Kind kind, const ViolationRecord& request, const std::deque<FrameEntry>& frames);
    void Entry();

    const SavingSettings settings;
    ImageRowSink rows;
    Clock& clock;
    ImageFileWriter writer;

    mutable std::mutex requestLock;
    std::deque<ViolationRecord> ocrRequests, sceneRequests;
    mutable std::mutex ocrLock;
    std::deque<FrameEntry> ocrFrames;
    mutable std::mutex sceneLock;
    std::deque<FrameEntry> sceneFrames;

    mutable std::mutex phaseLock;
    wxDateTime yellowStart, redStart;
    std::uint32_t yellowTick = 0;
    std::int64_t yellowDurationMs = 0;

    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

}  // namespace signalwatch
