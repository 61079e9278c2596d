#pragma once
// EdgeFeed: an application on the camera pushes each plate it reads over TCP; at the host's
// next result call for the lane the latest plate becomes a transit with a picture drawn from
// the newest frame, a row for the older store, a summary, and later its scene pictures.
#include <memory>
#include <string>

#include "DBThread.h"
#include "EdgeSettings.h"
#include "IntegratorPlugin.h"
#include "ListenThread.h"
#include "SceneFrames.h"
#include "platform/Tick.h"

namespace edgefeed {

class MyIntegrator : public IntegratorPlugin {
public:
    explicit MyIntegrator(Clock& clock = Clock::System(), std::string programFolder = std::string(),
                          Clock& threadClock = Clock::System(),
                          SceneRecorder::WallClock now = [] { return wxDateTime::UNow(); });
    ~MyIntegrator() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override { return "EdgeFeed"; }
    wxString GetName() override { return "EdgeFeed"; }
    wxString GetDescription() override { return "EdgeFeed"; }
    int SetPinStates(wxString) override { return 0; }
    wxString GetPinCommands() override { return wxString(); }
    int ProcessFrame(FrameArgs args) override;
    wxString ProcessResult(ResultArgs args) override;
    int WantsSceneReports() override { return 1; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    // Open to the tests of this folder.
    EdgeSettings settings;
    int frameCounter = 0;
    ListenThread* Listener() { return listener.get(); }
    DBThread* Store() { return store.get(); }
    SceneRecorder& Scenes() { return scenes; }

private:
    SceneSettings CurrentSceneSettings() const;

    Clock& clock;
    Clock& threadClock;
    std::string programFolder;
    SceneRecorder::WallClock now;
    int siteId = 0;
    wxString siteName;
    std::unique_ptr<DBThread> store;
    std::unique_ptr<ListenThread> listener;
    SceneRecorder scenes;
};

} // namespace edgefeed
