#pragma once
// Finds the plug-ins of one kind in "<program folder>/plugin/<kind>/", keeps one prototype
// per shared object, and creates instances by type name. Libraries are never unloaded
// once their factory has been found.
#include <mutex>
#include <string>
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"

struct PluginKindInfo {
    const char* folder;                  // "camera", "lpr", ...
    const char* factory;                 // "CreateCameraPlugin", ...
    const char* missingFolderWarning;    // logged when the folder cannot be opened
    std::vector<std::string> extensions; // accepted extensions, compared case-sensitively
};

template <class T>
class DORV_API PluginManager {
public:
    explicit PluginManager(PluginKindInfo kind);
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // The folder below which "plugin/<kind>/" lies; the program's own folder by default.
    void SetProgramFolder(const wxString& folder);
    wxString GetProgramFolder() const;
    wxString GetPluginFolder() const;

    // Appends a prototype for every loadable plug-in of the folder, in sorted name order.
    // 0 after a scan, nonzero when the folder cannot be opened.
    int Scan();

    // A new instance of a scanned type, or null. Any other name (a path, "..") is refused
    // without a load attempt. Safe on any thread while no scan runs.
    T* Create(const wxString& type);

    size_t GetCount() const;
    T* GetPrototype(size_t index) const;
    wxString GetPrototypeType(size_t index) const;   // the type recorded at scan time
    bool IsKnownType(const wxString& type) const;

protected:
    // Loads one library and calls its factory; null when that fails (a throw is logged).
    T* LoadAndCreate(const std::string& path) const;

    PluginKindInfo kind_;
    wxString programFolder_;
    mutable std::mutex mutex_;
    std::vector<T*> prototypes_;
    std::vector<wxString> types_;
    std::vector<std::string> paths_;   // the library each prototype came from
};

// The first prototype whose GetName equals name, or null.
template <class T>
T* FindPrototypeByName(const PluginManager<T>& manager, const wxString& name)
{
    for (size_t i = 0; i < manager.GetCount(); ++i) {
        T* prototype = manager.GetPrototype(i);
        if (prototype->GetName() == name)
            return prototype;
    }
    return nullptr;
}

class CameraPlugin;
class LPRPlugin;
class TriggerPlugin;
class IntegratorPlugin;
class PostProcessorPlugin;
class BoardPlugin;
extern template class DORV_API PluginManager<CameraPlugin>;
extern template class DORV_API PluginManager<LPRPlugin>;
extern template class DORV_API PluginManager<TriggerPlugin>;
extern template class DORV_API PluginManager<IntegratorPlugin>;
extern template class DORV_API PluginManager<PostProcessorPlugin>;
extern template class DORV_API PluginManager<BoardPlugin>;
