/*
 * Reads whole files and replaces them through a temporary file, so a reader of the path sees
 * either the old content or the complete new one.
 */
#include "FileStore.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/RegularFile.h"

FileReadResult ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes)
{
    switch (ReadRegularFile(path, bytes, maxBytes)) {
    case RegularFileResult::Ok: return FileReadResult::Ok;
    case RegularFileResult::Missing: return FileReadResult::Missing;
    default: return FileReadResult::Failed;
    }
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode)
{
    // A file the user made read-only stays as it is, although the rename could replace it.
    struct stat st;
    // The mode bits are tested as well as access, because access grants root writing even when no
    // write bit is set.
    if (stat(path.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0))
        return false;
    // In the same directory, so the rename stays within one file system, where it is atomic.
    const std::string temp = path + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    fchmod(fd, mode);   // the umask may have widened or narrowed an existing file's mode
    size_t done = 0;
    bool ok = true;
    // write may take only part of the data, so the loop continues from done.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so the final name does not come to point at data not yet on disk.
    if (ok && fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}
