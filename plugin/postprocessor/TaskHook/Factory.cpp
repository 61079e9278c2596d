/*
 * Gives the host the exported function that creates the processor, passing it the program folder
 * worked out from the library's own place on disk. The result is null when the object cannot be
 * allocated.
 */
#include <new>

#include "MyProcessor.h"
#include "platform/Paths.h"

namespace {
// The program folder: two levels above this file ("<program>/plugin/postprocessor/").
std::string ProgramFolderOfPlugin()
{
    std::string folder = ModuleFolder(reinterpret_cast<const void*>(&ProgramFolderOfPlugin));
    // Each pass drops the last part: "/a/plugin/postprocessor" becomes "/a/plugin", then "/a".
    // Running out of parts gives the root.
    for (int up = 0; up < 2; ++up) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) return "/";
        folder.erase(slash);
    }
    return folder;
}
} // namespace

DORV_PLUGIN_EXPORT PostProcessorPlugin* CreateProcessorPlugin()
{
    return new (std::nothrow) taskhook::MyProcessor(ProgramFolderOfPlugin());
}
