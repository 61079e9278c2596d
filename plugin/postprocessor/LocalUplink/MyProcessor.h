#pragma once
// LocalUplink: the processor the designer creates itself when the project keeps a local
// journal. It ignores the transits handed to it; its worker moves the journal's transits
// to SQL Server, mirrors the plate list into the journal and applies the retention.
#include <memory>
#include <string>

#include "DBThread.h"
#include "PostProcessorPlugin.h"

namespace localuplink {

class MyProcessor : public PostProcessorPlugin {
public:
    // programFolder: where the journal lies; empty means the folder of this library.
    explicit MyProcessor(std::string programFolder = std::string(), Clock& clock = Clock::System());
    ~MyProcessor() override;

    int Start(PluginStartArgs args) override;
    int Stop(wxString name, int id) override;
    wxString GetSettings(int reserved) override;
    int SetSettings(wxString settings) override;
    wxString GetType() override;
    wxString GetName() override;
    wxString GetDescription() override;
    int SetPinStates(wxString pinStates) override;
    wxString GetPinCommands() override;
    int UsesBoardPins() override;
    int ProcessTransit(TransitArgs args) override;
    int HasOwnSettingsDialog() override;
    int ShowSettings(wxWindow* parent, wxString projectText) override;

    int SyncPeriod() const { return syncPeriod; }
    int StorageDays() const { return storageDays; }
    DBThread* Worker() { return worker.get(); }

private:
    int syncPeriod = 5;    // minutes
    int storageDays = 5;   // days
    std::string programFolder;
    Clock& clock;
    std::unique_ptr<DBThread> worker;
};

} // namespace localuplink
