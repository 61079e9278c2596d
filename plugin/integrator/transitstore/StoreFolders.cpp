#include "StoreFolders.h"

#include <dlfcn.h>
#include <cctype>
#include <cstdlib>
#include <unistd.h>

#include "platform/Paths.h"

namespace {
// The folder of the module holding this code, climbed up by the given levels.
std::string ModuleFolderUp(int levels)
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&PluginProgramFolder), &info) || !info.dli_fname) return ProgramFolder();
    std::string so = info.dli_fname;
    if (!IsAbsolutePath(so)) {
        // A name without a folder was found through the search path: the program's own.
        if (so.find('/') == std::string::npos) return ProgramFolder();
        char* cwd = getcwd(nullptr, 0);
        so = JoinPath(cwd ? cwd : "/", so);
        free(cwd);
    }
    std::string folder = NormalizePath(so);
    for (int up = 0; up < levels; ++up) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) return "/";
        folder.erase(slash);
    }
    return folder;
}
} // namespace

// The file, "integrator" (or "postprocessor"), "plugin".
std::string PluginProgramFolder() { return ModuleFolderUp(3); }

std::string LoadedModuleFolder() { return ModuleFolderUp(1); }

std::string ResolveFolder(const std::string& setting, const std::string& programFolder)
{
    std::string s = ToSlashes(setting);
    if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
        s.erase(0, 2);
        while (!s.empty() && s[0] == '/') s.erase(0, 1);
        if (s.empty()) return programFolder;
    }
    if (s.empty()) return std::string();
    if (IsAbsolutePath(s)) return NormalizePath(s);
    return NormalizePath(JoinPath(programFolder, s));
}
