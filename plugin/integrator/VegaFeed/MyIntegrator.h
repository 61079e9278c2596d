#pragma once
// VegaFeed: plates read by the cameras themselves are pushed over TCP; each read becomes a
// transit with a picture drawn from the newest frame of the scene lane, a store row, a
// summary, and later the scene pictures around it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "DBThread.h"
#include "IntegratorPlugin.h"
#include "ListenThread.h"
#include "SceneFrames.h"
#include "VegaSettings.h"
#include "platform/Tick.h"

class wxEvtHandler;

namespace vegafeed {

constexpr int kReadEventId = 99999;

class MyIntegrator : public IntegratorPlugin {
public:
    // programFolder: where the local journal lies and relative folders resolve. clock: frame
    // ages, pending saves and the listener's pacing; threadClock paces the store thread;
    // now gives the local date and time of reads and day folders.
    explicit MyIntegrator(Clock& clock = Clock::System(), std::string programFolder = std::string(),
                          Clock& threadClock = Clock::System(),
                          SceneRecorder::WallClock now = [] { return wxDateTime::UNow(); });
    ~MyIntegrator() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override { return "VegaFeed"; }
    wxString GetName() override { return "VegaFeed"; }
    wxString GetDescription() override { return "VegaFeed"; }
    int SetPinStates(wxString) override { return 0; }
    wxString GetPinCommands() override { return wxString(); }
    int ProcessFrame(FrameArgs args) override;
    wxString ProcessResult(ResultArgs args) override;
    int WantsSceneReports() override { return 1; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    // Open to the tests of this folder.
    VegaSettings settings;
    int frameCounter = 0;
    ListenThread* Listener() { return listener.get(); }
    DBThread* Store() { return store.get(); }
    SceneRecorder& Scenes() { return scenes; }
    // Where event 99999 goes (the main window given at start).
    void SetEventSink(wxEvtHandler* sink) { eventSink = sink; }
    std::string SceneFolder() const;

private:
    SceneSettings CurrentSceneSettings() const;

    Clock& clock;
    Clock& threadClock;
    std::string programFolder;
    SceneRecorder::WallClock now;
    int siteId = 0;
    wxString siteName;
    wxEvtHandler* eventSink = nullptr;
    std::unique_ptr<DBThread> store;
    std::unique_ptr<ListenThread> listener;
    SceneRecorder scenes;
    std::mutex resultMutex;
};

} // namespace vegafeed
