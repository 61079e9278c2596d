#pragma once
// SignalWatch: the red-light enforcement integrator. Reads of a lane become vehicle tracks;
// a track that crosses the stop line towards the enforced side is a transit, documented by
// the frame nearest the line under a banner with the light-phase starts, stored with those
// times, and followed by the picture sequence around it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "DBThread.h"
#include "FrameEntry.h"
#include "IntegratorPlugin.h"
#include "SalvaFramesThread.h"
#include "TransitTracker.h"
#include "platform/Tick.h"

namespace signalwatch {

class MyIntegrator : public IntegratorPlugin {
public:
    static constexpr size_t kRingSize = 20;

    // programFolder: where the local journal lies and relative image folders resolve.
    // clock: ticks of frames, reads and reports; threadClock paces the store and saving
    // threads (apart, so that a test's clock moves only when the test moves it).
    explicit MyIntegrator(Clock& clock = Clock::System(), std::string programFolder = std::string(),
                          Clock& threadClock = Clock::System());
    ~MyIntegrator() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override { return "SignalWatch"; }
    wxString GetName() override { return "SignalWatch"; }
    wxString GetDescription() override { return "SignalWatch"; }
    int SetPinStates(wxString pinStates) override;
    wxString GetPinCommands() override;
    int ProcessFrame(FrameArgs args) override;
    wxString ProcessResult(ResultArgs args) override;
    int WantsSceneReports() override { return 0; }
    int HasOwnSettingsDialog() override { return 1; }
    // The own settings dialog, modal, working on the tracker; 1 when the user accepted.
    int ShowSettings(wxWindow* parent, wxString projectText) override;

    void SetYellowStart(const wxDateTime& t);
    void SetRedStart(const wxDateTime& t);

    TransitTracker& Tracker() { return tracker; }
    const wxString& InstanceName() const { return instanceName; }
    const std::string& ImageFolder() const { return imageFolder; }
    size_t RingSize() const;
    std::deque<FrameEntry> Ring() const;
    DBThread* Store() { return store.get(); }
    SalvaFramesThread* Saver() { return saver.get(); }
    const std::string& ProgramFolder() const { return programFolder; }

private:
    // The file that documents a transit: folder (with the day subfolder), plate, capture time.
    std::string ImageFileName(const wxString& plate, const wxDateTime& captureTime) const;
    void TrimRing();

    Clock& clock;
    Clock& threadClock;
    std::string programFolder;
    TransitTracker tracker;
    wxString placeName;
    wxString instanceName;
    std::string imageFolder;   // IMGFOLDER made absolute at Start
    std::unique_ptr<DBThread> store;
    std::unique_ptr<SalvaFramesThread> saver;
    // Each reported plate and the tick of its report, kept while it holds back a repeat.
    std::map<wxString, std::uint32_t> reportedPlates;
    int lastYellowLevel = 0, lastRedLevel = 0;   // board thread only

    mutable std::mutex ringLock;
    std::deque<FrameEntry> ring;
};

}  // namespace signalwatch
