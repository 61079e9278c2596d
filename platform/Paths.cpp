/*
 * Builds and compares paths as text, asks the file system about them, and finds the folders of the
 * program and its plug-ins. PathIsUnder and ModuleFolder rely on NormalizePath, which works on the
 * text alone and does not touch the disk. ModuleFolder falls back to ProgramFolder when the loader
 * gives no usable file name.
 */
#include "Paths.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string ProgramFolder()
{
    char buf[PATH_MAX];
    // readlink does not end the text with a zero, so the length n is used below.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    return slash == 0 ? "/" : p.substr(0, slash);
}

// "/a//" and "/b" give "/a/b": a leading slash in name does not make it absolute. If one argument
// is empty, the other comes back unchanged.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    std::string a = folder;
    while (a.size() > 1 && a.back() == '/') a.pop_back();
    size_t i = 0;
    while (i < name.size() && name[i] == '/') ++i;
    if (a == "/") return a + name.substr(i);
    return a + "/" + name.substr(i);
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string NormalizePath(const std::string& path)
{
    const bool abs = IsAbsolutePath(path);
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string seg = path.substr(i, j - i);
        if (seg.empty() || seg == ".") {
        } else if (seg == "..") {
            // Removes the last real segment. With none left, ".." is dropped from an absolute
            // path, "/../a" giving "/a", and kept in a relative one, "a/../../b" giving "../b".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!abs) parts.push_back(seg);
        } else {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string out = abs ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += "/";
        out += parts[k];
    }
    if (out.empty()) out = ".";
    return out;
}

bool PathIsUnder(const std::string& folder, const std::string& path)
{
    const std::string f = NormalizePath(folder);
    const std::string p = NormalizePath(path);
    if (p == f) return true;
    // "/" already ends in the slash that the test below looks for after the folder.
    if (f == "/") return IsAbsolutePath(p);
    // The slash test keeps "/data2" from counting as inside "/data".
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

std::string ToSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool FileExists(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirs(const std::string& path)
{
    if (path.empty()) return false;
    if (DirExists(path)) return true;
    const size_t slash = path.find_last_of('/');
    // The result is not needed: if the parent could not be made, the mkdir below fails as well.
    if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
    // EEXIST is accepted because another process may have just made the folder, or path ends in
    // "/" and the recursion made it. DirExists then rejects a plain file of that name.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    return DirExists(path);
}

std::string ModuleFolder(const void* address)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return ProgramFolder();
    std::string file = info.dli_fname;
    if (file.find('/') == std::string::npos) return ProgramFolder();
    if (!IsAbsolutePath(file)) {
        // With a null buffer glibc allocates the text itself, hence the free below.
        char* cwd = getcwd(nullptr, 0);
        file = JoinPath(cwd ? cwd : "/", file);
        free(cwd);
    }
    file = NormalizePath(file);
    const size_t slash = file.rfind('/');
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string PluginProgramFolderOf(const void* addressInPlugin)
{
    std::string folder = ModuleFolder(addressInPlugin);
    for (int up = 0; up < 2; ++up) {
        const size_t slash = folder.rfind('/');
        // From "/opt/app/plugin/kind" two cuts leave "/opt/app"; a folder with too few levels
        // gives "/".
        if (slash == std::string::npos || slash == 0) return "/";
        folder.erase(slash);
    }
    return folder;
}
