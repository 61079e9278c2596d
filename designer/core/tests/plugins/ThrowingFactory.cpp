// Factories of every kind that throw, as a plug-in does when its construction runs out of memory.
#include <new>
#include "DorvApi.h"

class CameraPlugin;
class PostProcessorPlugin;
class LPRPlugin;

DORV_PLUGIN_EXPORT CameraPlugin* CreateCameraPlugin() { throw std::bad_alloc(); }
DORV_PLUGIN_EXPORT PostProcessorPlugin* CreateProcessorPlugin() { throw std::bad_alloc(); }
DORV_PLUGIN_EXPORT LPRPlugin* CreateLPRPlugin() { throw std::bad_alloc(); }
