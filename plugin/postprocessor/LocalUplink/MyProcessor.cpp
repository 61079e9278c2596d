/*
 * Adapts the worker thread to the host's plugin interface. Start copies the two settings and the
 * database arguments into a configuration and hands it to a new DBThread, which keeps its own
 * constant copy. Values changed through SetSettings therefore take effect at the next Start, not
 * in a running worker. Transits handed in are ignored, because the worker takes its work from the
 * journal.
 */
#include "MyProcessor.h"

#include "StoreFolders.h"
#include "SyncSupport.h"
#include "TaggedText.h"

namespace localuplink {

MyProcessor::MyProcessor(std::string folder, Clock& c) : programFolder(std::move(folder)), clock(c) {}

MyProcessor::~MyProcessor() { Stop("LOCALUPLINK", 0); }

int MyProcessor::Start(PluginStartArgs args)
{
    // A second start replaces the worker instead of leaving the first one running.
    Stop("LOCALUPLINK", 0);
    UplinkConfig config;
    config.server = args.dbServer;
    config.database = args.dbName;
    config.user = args.dbUser;
    config.password = args.dbPassword;
    config.siteId = args.placeId;
    config.periodMinutes = syncPeriod;
    config.storageDays = storageDays;
    config.programFolder = programFolder.empty() ? LoadedModuleFolder() : programFolder;
    worker = std::make_unique<DBThread>(config, clock);
    worker->Run();
    return 0;
}

// Both arguments are ignored. The call blocks until the worker has ended, and without a worker it
// does nothing, so Start and the destructor can call it unconditionally.
int MyProcessor::Stop(wxString, int)
{
    if (worker) {
        worker->Stop();
        worker.reset();
    }
    return 0;
}

wxString MyProcessor::GetSettings(int)
{
    wxString text;
    OpenTag(text, "PROCESSORPLUGIN");
    AddTag(text, "TITLE", "LocalUplink Processor Settings");
    OpenTag(text, "PARAMETER");
    // SetSettings reads the values by position, not by name, so the period must stay ahead of the
    // storage days here.
    AddTag(text, "NAME", "Syncronization Period (Min)");
    AddTag(text, "TYPE", "INT");
    AddTag(text, "SEL", "0");
    AddIntTag(text, "DEFAULT", syncPeriod);
    CloseTag(text, "PARAMETER");
    OpenTag(text, "PARAMETER");
    AddTag(text, "NAME", "Local DB Storage (Days)");
    AddTag(text, "TYPE", "INT");
    AddTag(text, "SEL", "0");
    AddIntTag(text, "DEFAULT", storageDays);
    CloseTag(text, "PARAMETER");
    CloseTag(text, "PROCESSORPLUGIN");
    return text;
}

int MyProcessor::SetSettings(wxString settings)
{
    if (settings.find("<RESET><\\RESET>") != wxString::npos) {
        syncPeriod = 5;
        storageDays = 5;
        return 1;
    }
    wxString rest = settings, value;
    // Both calls work on the same remaining text, so the second finds the value after the first.
    // Values "10" and "0" give a period of 10 and, as zero is not accepted, 5 storage days; a
    // value that is not found leaves its field unchanged.
    if (NextSettingValue(rest, value)) {
        syncPeriod = ParseLeadingInt(value);
        if (syncPeriod <= 0) syncPeriod = 5;
        if (NextSettingValue(rest, value)) {
            storageDays = ParseLeadingInt(value);
            if (storageDays <= 0) storageDays = 5;
        }
    }
    return 0;
}

wxString MyProcessor::GetType() { return "LocalUplink"; }
wxString MyProcessor::GetName() { return "LocalUplink"; }
wxString MyProcessor::GetDescription() { return "Write transits data inside the DorvSQL database and local SQLite DB"; }
int MyProcessor::SetPinStates(wxString) { return 0; }
wxString MyProcessor::GetPinCommands() { return wxString(); }
int MyProcessor::UsesBoardPins() { return 0; }
int MyProcessor::ProcessTransit(TransitArgs) { return 0; }
int MyProcessor::HasOwnSettingsDialog() { return 0; }
int MyProcessor::ShowSettings(wxWindow*, wxString) { return 0; }

} // namespace localuplink
