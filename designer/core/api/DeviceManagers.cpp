// The plug-in managers the designer and plug-ins share: cameras, plate readers, boards.
#include "CameraPluginManager.h"
#include "PluginBoardManager.h"
#include "PluginLPRManager.h"
#include "platform/Paths.h"

CameraPluginManager::CameraPluginManager()
    : PluginManager({"camera", DORV_CAMERA_FACTORY, "Cannon find camera plugin directory", {"so"}})
{
}

CameraPlugin* CameraPluginManager::CreateCamera(wxString type)
{
    // Comes before the path is built, so a type that was not scanned never becomes a file name.
    if (!IsKnownType(type))
        return nullptr;
    // The file must be named after its type: type "abc" is looked for as abc.so in the plug-in
    // folder.
    std::string path = JoinPath(std::string(GetPluginFolder().utf8_str()), std::string(type.utf8_str()) + ".so");
    if (!FileExists(path))
        return nullptr;
    return Create(type);
}

// Asks each prototype in list order, so the first of two with the same type wins.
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
    CameraPlugin* prototype = FindPrototypeByName(*this, name);
    // No match gives a single blank, not an empty string, so a caller testing for failure must not
    // rely on IsEmpty.
    return prototype ? prototype->GetType() : wxString(" ");
}

PluginLPRManager::PluginLPRManager()
    : PluginManager({"lpr", DORV_LPR_FACTORY, "Cannon find lpr plugin directory", {"so"}})
{
}

PluginBoardManager::PluginBoardManager()
    : PluginManager({"board", DORV_BOARD_FACTORY, "Cannon find plugin directory", {"so"}})
{
}

// Hands out the prototype itself, or null when no name matches.
BoardPlugin* PluginBoardManager::FindPlugin(wxString name)
{
    return FindPrototypeByName(*this, name);
}
