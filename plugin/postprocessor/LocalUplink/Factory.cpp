/*
 * Exports the plugin's creation function; a failed allocation returns null.
 */
#include <new>

#include "MyProcessor.h"

DORV_PLUGIN_EXPORT PostProcessorPlugin* CreateProcessorPlugin() { return new (std::nothrow) localuplink::MyProcessor(); }
