#include "DeviceLoaders.h"

#include "CameraPluginManager.h"
#include "PluginBoardManager.h"
#include "platform/Paths.h"

namespace trigger {

namespace {
// The program folder of the plug-in this code is linked into.
wxString ProgramFolder()
{
    return wxString::FromUTF8(PluginProgramFolderOf(reinterpret_cast<const void*>(&CameraLoader)));
}
}  // namespace

CameraPluginManager& CameraLoader()
{
    static CameraPluginManager* loader = [] {
        auto* m = new CameraPluginManager();   // prototypes live as long as the process
        m->SetProgramFolder(ProgramFolder());
        m->InitList();
        return m;
    }();
    return *loader;
}

PluginBoardManager& BoardLoader()
{
    static PluginBoardManager* loader = [] {
        auto* m = new PluginBoardManager();
        m->SetProgramFolder(ProgramFolder());
        m->LoadPlugin();
        return m;
    }();
    return *loader;
}

}  // namespace trigger
