/*
 * Scans a plug-in folder into three parallel lists (prototype, type name, library path) and later
 * builds instances by looking a type up in them. Scan has to run before Create, which knows only
 * the recorded types. Both go through LoadAndCreate, which opens the library and calls its
 * exported factory. The mutex guards the lists and the program folder, and it is not held while a
 * library loads or its factory runs.
 */
#include "PluginManager.h"
#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <wx/intl.h>
#include <wx/log.h>
#include "BoardPlugin.h"
#include "CameraPlugin.h"
#include "IntegratorPlugin.h"
#include "LPRPlugin.h"
#include "PostProcessorPlugin.h"
#include "TriggerPlugin.h"
#include "Utf8Text.h"
#include "platform/Paths.h"

namespace {

// Everything after the last '.', or nothing.
std::string Extension(const std::string& name)
{
    // Only the last dot counts: "reader.so.1" gives "1", and a name ending in a dot gives an empty
    // extension.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A type name is a plain file base name: no separators, no "..", no control characters.
bool IsPlainTypeName(const wxString& type)
{
    if (type.empty() || type == "." || type == "..")
        return false;
    for (wxUniChar c : type) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

template <class T>
PluginManager<T>::PluginManager(PluginKindInfo kind)
    : kind_(std::move(kind)), programFolder_(wxString::FromUTF8(ProgramFolder()))
{
}

template <class T>
void PluginManager<T>::SetProgramFolder(const wxString& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    programFolder_ = folder;
}

template <class T>
wxString PluginManager<T>::GetProgramFolder() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return programFolder_;
}

template <class T>
wxString PluginManager<T>::GetPluginFolder() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return wxString::FromUTF8(JoinPath(JoinPath(ToUtf8(programFolder_), "plugin"), kind_.folder));
}

template <class T>
T* PluginManager<T>::LoadAndCreate(const std::string& path) const
{
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at a later call.
    // Opening a library that is already loaded returns the same one, so instances of one type
    // share its static data.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    typedef T* (*Factory)();
    Factory factory = reinterpret_cast<Factory>(dlsym(handle, kind_.factory));
    if (!factory) {
        // Nothing from the library is in use yet, so this is the one path that can close it again.
        dlclose(handle);
        return nullptr;
    }
    // The handle is dropped without dlclose: the library stays loaded for good.
    try {
        return factory();
    } catch (...) {
        wxLogWarning("Not enough memory");
        return nullptr;
    }
}

template <class T>
int PluginManager<T>::Scan()
{
    // GetPluginFolder takes the mutex itself, and std::mutex is not recursive, so the lock must
    // not be held here.
    std::string folder = ToUtf8(GetPluginFolder());
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        wxLogWarning(wxGetTranslation(kind_.missingFolderWarning));
        return 1;
    }
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting keeps prototype indexes, and which of two equal types
    // is found first, the same from run to run.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string ext = Extension(name);
        if (std::find(kind_.extensions.begin(), kind_.extensions.end(), ext) == kind_.extensions.end())
            continue;
        const std::string path = JoinPath(folder, name);
        T* prototype = LoadAndCreate(path);
        if (!prototype)
            continue;
        wxString type = prototype->GetType();
        // Locked only after the plug-in's own code has run. The three pushes stay under one lock
        // because an index must mean the same plug-in in each list.
        std::lock_guard<std::mutex> lock(mutex_);
        prototypes_.push_back(prototype);
        types_.push_back(type);
        paths_.push_back(path);
    }
    return 0;
}

template <class T>
bool PluginManager<T>::IsKnownType(const wxString& type) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(types_.begin(), types_.end(), type) != types_.end();
}

template <class T>
T* PluginManager<T>::Create(const wxString& type)
{
    // Only the name of a scanned plug-in may choose a library, and the library is the one
    // the scan found (whatever the case of its extension): a type read from a project file
    // cannot point anywhere else.
    if (!IsPlainTypeName(type))
        return nullptr;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // When two libraries report the same type, the first in sorted name order is used.
        auto it = std::find(types_.begin(), types_.end(), type);
        if (it == types_.end())
            return nullptr;
        // The path is copied out so that the load below runs without the lock.
        path = paths_[static_cast<size_t>(it - types_.begin())];
    }
    return LoadAndCreate(path);
}

template <class T>
size_t PluginManager<T>::GetCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return prototypes_.size();
}

template <class T>
T* PluginManager<T>::GetPrototype(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < prototypes_.size() ? prototypes_[index] : nullptr;
}

template <class T>
wxString PluginManager<T>::GetPrototypeType(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < types_.size() ? types_[index] : wxString();
}

// The member bodies exist only in this source file, so each plug-in kind needs its instantiation
// here, matching the extern declarations in the header; a new kind needs both.
template class PluginManager<CameraPlugin>;
template class PluginManager<LPRPlugin>;
template class PluginManager<TriggerPlugin>;
template class PluginManager<IntegratorPlugin>;
template class PluginManager<PostProcessorPlugin>;
template class PluginManager<BoardPlugin>;
