/*
 * Walks the numeric entries of /proc, resolves the exe link of those owned by this user and sends
 * SIGKILL when the file name is on the wanted list. Both sides are upper-cased before they are
 * compared, which is how case is ignored.
 */
#include "platform/ProcessEnder.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The executable's file name, without its folder; empty when it cannot be read (another
// user's process, a kernel thread, one that has just ended).
std::string ExecutableName(const std::string& procEntry)
{
    char target[4096];
    // readlink adds no terminator, so the string is built from the length n.
    const ssize_t n = readlink((procEntry + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0) return std::string();
    std::string path(target, static_cast<size_t>(n));
    // A program whose file was replaced or removed while it runs still counts.
    const std::string deleted = " (deleted)";
    // "/opt/app (deleted)" has 18 characters and the mark 10, which leaves "/opt/app".
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.erase(path.size() - deleted.size());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int EndProcessesNamed(const std::vector<std::string>& programNames)
{
    std::vector<std::string> wanted;
    for (const std::string& n : programNames)
        if (!n.empty()) wanted.push_back(Upper(n));
    if (wanted.empty()) return 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    const pid_t self = getpid();
    const uid_t me = getuid();
    int ended = 0;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // An entry such as "meminfo" yields 0, and one with letters after its digits leaves end
        // short of the terminator; both are passed over.
        if (pid <= 0 || *end != '\0' || pid == self) continue;
        const std::string entry = std::string("/proc/") + e->d_name;
        struct stat st;
        // A process that ended since readdir makes stat fail and is skipped.
        if (stat(entry.c_str(), &st) != 0 || st.st_uid != me) continue;
        const std::string name = Upper(ExecutableName(entry));
        if (name.empty() || std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
        if (kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++ended;
    }
    closedir(proc);
    return ended;
}
