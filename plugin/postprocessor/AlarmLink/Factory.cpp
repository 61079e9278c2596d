/*
 * Creates the processor for the host, giving null when its allocation fails.
 */
#include <new>

#include "MyProcessor.h"
#include "platform/Paths.h"

namespace {
// Just its address is used, as a point inside this module from which the program folder is found.
void Anchor() {}
} // namespace

DORV_PLUGIN_EXPORT PostProcessorPlugin* CreateProcessorPlugin()
{
    return new (std::nothrow) alarmlink::MyProcessor(PluginProgramFolderOf(reinterpret_cast<const void*>(&Anchor)));
}
