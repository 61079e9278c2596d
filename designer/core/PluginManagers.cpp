// The plug-in managers only the designer's core uses: triggers and integrators.
#include "PluginIntegratorManager.h"
#include "PluginTriggerManager.h"

PluginTriggerManager::PluginTriggerManager()
    : PluginManager({"trigger", DORV_TRIGGER_FACTORY, "Cannon find plugin directory", {"so"}})
{
}

PluginIntegratorManager::PluginIntegratorManager()
    : PluginManager({"integrator", DORV_INTEGRATOR_FACTORY, "Cannon find integrator plugin directory", {"so"}})
{
}

IntegratorPlugin* PluginIntegratorManager::FindPlugin(wxString name)
{
    return FindPrototypeByName(*this, name);
}
