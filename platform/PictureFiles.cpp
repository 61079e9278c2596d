/*
 * Guards deletion and copying of pictures behind checks on the path and on the file system. The
 * path text is judged first; then lstat looks at the last component itself and realpath at the
 * folder above it, so a symlink in either place is seen. The copy also opens both ends with
 * O_NOFOLLOW, since the last component could change between check and open.
 */
#include "PictureFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "Paths.h"

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& tail)
{
    // Without this test the unsigned subtraction below would wrap.
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        // Only s is lowered, so tail must be given in lower case.
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
    }
    return true;
}

// The path's folder, resolved, is the folder as written: no symlink on the way.
bool FolderHasNoLink(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    // "/a.jpg" has its slash at 0, where substr would give an empty folder.
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) return false;
    return folder == resolved;
}

} // namespace

bool IsPictureName(const std::string& path) { return EndsWithNoCase(path, ".jpg") || EndsWithNoCase(path, ".jpeg"); }

bool IsPlainPictureFile(const std::string& path)
{
    if (!IsAbsolutePath(path) || NormalizePath(path) != path || !IsPictureName(path)) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return FolderHasNoLink(path);
}

bool RemovePictureFile(const std::string& path)
{
    return IsPlainPictureFile(path) && unlink(path.c_str()) == 0;
}

bool CopyPictureFile(const std::string& source, const std::string& target)
{
    if (!IsPlainPictureFile(source) || !IsAbsolutePath(target) || NormalizePath(target) != target ||
        !FolderHasNoLink(target)) {
        return false;
    }
    const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    struct stat st;
    // Asks the descriptor, not the path, so the type is that of the file about to be written.
    bool ok = fstat(out, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so the rest is offered again.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
    }
    close(in);
    // close can report a delayed write error.
    if (close(out) != 0) ok = false;
    return ok;
}
