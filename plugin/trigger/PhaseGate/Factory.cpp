#include <new>

#include "MyTrigger.h"
#include "platform/PluginClock.h"

// Null only when memory runs out.
DORV_PLUGIN_EXPORT TriggerPlugin* CreateTriggerPlugin() { return new (std::nothrow) phasegate::MyTrigger(PluginClock()); }
