#pragma once
// Paths are absolute folders joined with "/"; nothing changes the current directory.
#include <string>

// Folder of the running executable (no trailing "/").
std::string ProgramFolder();
// folder + "/" + name, with exactly one "/" between them; name may hold sub-folders.
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsAbsolutePath(const std::string& path);
// "a/./b/../c" -> "a/c"; keeps a leading "/"; ".." above the root stays.
std::string NormalizePath(const std::string& path);
// True when path, once normalised, lies inside folder (or is folder itself).
bool PathIsUnder(const std::string& folder, const std::string& path);
// Windows separators of stored texts ("LPR_Logs\x.csv") as "/".
std::string ToSlashes(std::string path);
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
// Creates the folder and its parents (mode 0755); true when it exists afterwards.
bool MakeDirs(const std::string& path);
// Folder of the shared object (or program) that holds address: lets a plug-in find the
// program folder from its own place whatever the current directory.
std::string ModuleFolder(const void* address);
// The program folder of a plug-in: two levels above its own file
// ("<program>/plugin/<kind>/<Type>.so"), given an address inside the plug-in.
std::string PluginProgramFolderOf(const void* addressInPlugin);
