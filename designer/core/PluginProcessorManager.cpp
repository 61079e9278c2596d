/*
 * Looks up post-processor prototypes and runs one extra instance, the local uplink, held in
 * LocalUplinkProcessor. A restart closes the old uplink, creates a new one, gives it its settings
 * and starts it. A null pointer means that no uplink is loaded, and both restart and close test
 * for it.
 */
#include "PluginProcessorManager.h"
#include "Project.h"
#include "platform/Paths.h"

PluginProcessorManager::PluginProcessorManager()
    : PluginManager({"postprocessor", DORV_PROCESSOR_FACTORY, "Cannon find integrator plugin directory",
                     {"so", "SO"}})
{
}

PostProcessorPlugin* PluginProcessorManager::FindPlugin(wxString name)
{
    for (size_t i = 0; i < GetCount(); ++i) {
        if (GetPrototype(i)->GetName() == name)
            return GetPrototype(i);
    }
    return nullptr;
}

PostProcessorPlugin* PluginProcessorManager::CreaLocalUplinkProcessorPlugin(wxString)
{
    // Close a running uplink before calling this: the pointer is overwritten here, not deleted.
    LocalUplinkProcessor = nullptr;
    LocalUplinkProcessor = LoadAndCreate(JoinPath(std::string(GetProgramFolder().utf8_str()), "LocalUplink.so"));
    return LocalUplinkProcessor;
}

int PluginProcessorManager::RestartLocalUplinkProcessorPlugin(int syncPeriod, int storageDays)
{
    CloseLocalUplinkProcessorPlugin();
    CreaLocalUplinkProcessorPlugin("LOCALUPLINK");
    if (LocalUplinkProcessor) {
        // The plug-in gets its settings before Start, the sync period first and the storage days
        // second.
        LocalUplinkProcessor->SetSettings(
            wxString::Format("<VALUE>%d<\\VALUE><VALUE>%d<\\VALUE>", syncPeriod, storageDays));
        PluginStartArgs args;
        args.mainFrame = TheProject.mainFrame;
        args.itemId = 0;
        {
            // The scope ends before Start, so the plug-in's code doesn't run with the site
            // settings locked.
            wxMutexLocker lock(TheProject.siteSettingsMutex);
            const SiteSettings& site = TheProject.siteSettings;
            args.placeName = site.placeName;
            args.placeId = site.placeId;
            args.dbServer = site.dbServer;
            args.dbName = site.dbName;
            args.dbUser = site.dbUser;
            args.dbPassword = site.dbPassword;
        }
        LocalUplinkProcessor->Start(args);
    }
    return 0;
}

int PluginProcessorManager::CloseLocalUplinkProcessorPlugin()
{
    if (LocalUplinkProcessor) {
        LocalUplinkProcessor->Stop("LOCALUPLINK", 0);
        delete LocalUplinkProcessor;
        LocalUplinkProcessor = nullptr;
    }
    return 1;
}
