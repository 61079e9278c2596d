/*
 * Exports the function that creates a new MyCamera per call.
 */
#include "MyCamera.h"

DORV_PLUGIN_EXPORT CameraPlugin* CreateCameraPlugin() { return new MyCamera(); }
