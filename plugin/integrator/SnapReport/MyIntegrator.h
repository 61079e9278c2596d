#pragma once
// SnapReport: every result call of a reading lane becomes one picture of the newest kept
// frame, named after the plate and the time, and one line in a report file; a report file
// holds a burst of reads (a new one begins after 30 s without reports).
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "IntegratorPlugin.h"
#include "SceneFrames.h"
#include "SnapSettings.h"
#include "platform/Tick.h"

namespace snapreport {

class MyIntegrator : public IntegratorPlugin {
public:
    static constexpr size_t kMaxFrames = 1000;
    static constexpr std::uint32_t kReportSplitMs = 30000;

    explicit MyIntegrator(Clock& clock = Clock::System(), std::string programFolder = std::string(),
                          SceneRecorder::WallClock now = [] { return wxDateTime::UNow(); });

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override { return "SnapReport"; }
    wxString GetName() override { return "SnapReport"; }
    wxString GetDescription() override { return "SnapReport"; }
    int SetPinStates(wxString) override { return 0; }
    wxString GetPinCommands() override { return wxString(); }
    int ProcessFrame(FrameArgs args) override;
    wxString ProcessResult(ResultArgs args) override;
    int WantsSceneReports() override { return 1; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }

    // Open to the tests of this folder.
    SnapSettings settings;
    int frameCounter = 0;
    size_t FrameCount() const;
    const std::string& ReportPath() const { return reportPath; }

private:
    Clock& clock;
    std::string programFolder;
    SceneRecorder::WallClock now;
    int siteId = 0;
    wxString siteName;
    std::string reportPath;
    std::uint32_t lastWriteTick = 0;
    mutable std::mutex frameMutex;
    std::deque<SceneFrame> frames;
};

} // namespace snapreport
