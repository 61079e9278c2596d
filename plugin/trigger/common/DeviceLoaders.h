#pragma once
// The camera and board plug-in loaders of the trigger plug-in that carries this code,
// scanned once per process from the program folder above the plug-in's own file, so that
// only types found there are ever loaded.
class CameraPluginManager;
class PluginBoardManager;

namespace trigger {

CameraPluginManager& CameraLoader();
PluginBoardManager& BoardLoader();

}  // namespace trigger
