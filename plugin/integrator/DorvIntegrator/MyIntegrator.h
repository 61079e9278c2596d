#pragma once
// DorvIntegrator: keeps the crops of the vehicle passing, decides its plate by consensus
// over the reads, reports the transit, hands it to the transit store and has its picture
// (and the scene pictures around it) written by the image thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BufferedFrame.h"
#include "Consensus.h"
#include "DBThread.h"
#include "IntegratorPlugin.h"
#include "IntegratorSettings.h"
#include "SaveImageThread.h"
#include "platform/Tick.h"

class MyIntegrator : public IntegratorPlugin {
public:
    static constexpr int kMaxLprFrames = 1000;
    static constexpr int kFrameNumberWrap = 1000000;

    // programFolder: where the local journal lies and relative image folders resolve.
    // clock gives the ticks of frames and transits; threadClock paces the store and picture
    // threads (apart, so that a test's clock moves only when the test moves it).
    explicit MyIntegrator(Clock& clock = Clock::System(), std::string programFolder = std::string(),
                          Clock& threadClock = Clock::System());
    ~MyIntegrator() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override { return "DorvIntegrator"; }
    wxString GetName() override { return "DorvIntegrator"; }
    wxString GetDescription() override { return "DorvIntegrator"; }
    int SetPinStates(wxString) override { return 0; }
    wxString GetPinCommands() override { return wxString(); }
    int ProcessFrame(FrameArgs args) override;
    wxString ProcessResult(ResultArgs args) override;
    int WantsSceneReports() override { return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    // Consensus over the recognition buffer (the direction is resolved when Automatic).
    wxString FindConsensus(int& direction);
    int QueueImage(const wxString& plate, const std::string& fileName, const BufferedFrame& frame);
    // Saves the scene pictures of a due job; the caller holds the scene-job lock.
    void SaveSceneImages(const SceneJob& job);

    // State, open to the tests of this folder.
    IntegratorSettings settings;
    int lprFrameNumber = 0;
    int sceneFrameNumber = 0;
    int siteId = 0;
    wxString siteName;
    std::uint32_t lastTransitTick = 0;
    int emptyReadCount = 0;
    std::vector<BufferedRead> recognitionBuffer;
    std::vector<PlateGroup> history;
    size_t LprFrameCount() const;
    size_t SceneFrameCount() const;
    size_t PendingSceneJobs() const;
    DBThread* Store() { return store.get(); }
    const std::string& ProgramFolder() const { return programFolder; }

private:
    wxString CloseVehicle(bool emptyReadRule);
    std::string ImageFolder(const wxString& setting) const;
    void DispatchSceneJobs();

    Clock& clock;
    Clock& threadClock;
    std::string programFolder;
    std::unique_ptr<DBThread> store;
    std::unique_ptr<SaveImageThread> imageThread;

    mutable std::mutex frameMutex;   // taken after sceneJobMutex when both are held
    std::deque<BufferedFrame> lprFrames;
    std::deque<BufferedFrame> sceneFrames;
    mutable std::mutex sceneJobMutex;
    std::deque<SceneJob> sceneJobs;
};
