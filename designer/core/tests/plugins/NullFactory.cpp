// A factory that gives no object.
#include "DorvApi.h"

class CameraPlugin;

DORV_PLUGIN_EXPORT CameraPlugin* CreateCameraPlugin() { return nullptr; }
