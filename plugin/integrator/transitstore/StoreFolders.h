#pragma once
// Where an integrator's files lie: the program folder found from the plug-in's own path
// (<program>/plugin/integrator/<Type>.so), and image folders as the settings name them.
#include <string>

// The program folder of the plug-in that holds this code.
std::string PluginProgramFolder();
// The folder of the library (or program) that holds this code, e.g. of a plug-in that
// lies in the program folder itself.
std::string LoadedModuleFolder();

// A folder setting as a path: "\" as "/", a Windows drive ("C:\img") dropped so that the
// folder lies under the program folder, relative folders resolved there. Empty stays empty.
std::string ResolveFolder(const std::string& setting, const std::string& programFolder);
