// The six kinds of plug-in manager: their folders, factories, warnings and look-ups.
#include "CameraPluginManager.h"
#include "PluginBoardManager.h"
#include "PluginIntegratorManager.h"
#include "PluginLPRManager.h"
#include "PluginTriggerManager.h"
#include "platform/Paths.h"

namespace {

// The first prototype whose GetName equals name.
template <class T>
T* FindByName(const PluginManager<T>& manager, const wxString& name)
{
    for (size_t i = 0; i < manager.GetCount(); ++i) {
        T* prototype = manager.GetPrototype(i);
        if (prototype->GetName() == name)
            return prototype;
    }
    return nullptr;
}

}  // namespace

CameraPluginManager::CameraPluginManager()
    : PluginManager({"camera", DORV_CAMERA_FACTORY, "Cannon find camera plugin directory", {"so"}})
{
}

CameraPlugin* CameraPluginManager::CreateCamera(wxString type)
{
    if (!IsKnownType(type))
        return nullptr;
    std::string path = JoinPath(std::string(GetPluginFolder().utf8_str()), std::string(type.utf8_str()) + ".so");
    if (!FileExists(path))
        return nullptr;
    return Create(type);
}

CameraPlugin* CameraPluginManager::FindPluginByType(wxString type)
{
    for (size_t i = 0; i < GetCount(); ++i) {
        if (GetPrototype(i)->GetType() == type)
            return GetPrototype(i);
    }
    return nullptr;
}

wxString CameraPluginManager::GetPluginType(wxString name)
{
    CameraPlugin* prototype = FindByName(*this, name);
    return prototype ? prototype->GetType() : wxString(" ");
}

PluginLPRManager::PluginLPRManager()
    : PluginManager({"lpr", DORV_LPR_FACTORY, "Cannon find lpr plugin directory", {"so"}})
{
}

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
    return FindByName(*this, name);
}

PluginBoardManager::PluginBoardManager()
    : PluginManager({"board", DORV_BOARD_FACTORY, "Cannon find plugin directory", {"so"}})
{
}

BoardPlugin* PluginBoardManager::FindPlugin(wxString name)
{
    return FindByName(*this, name);
}
