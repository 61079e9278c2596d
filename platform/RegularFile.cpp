/*
 * Opens the path first and judges it afterwards through the descriptor, so the checks hold for the
 * very file that is read, even if the name is given to another one meanwhile. ReadRegularFile
 * builds on OpenRegularFile and applies the size limit again as the bytes come in.
 */
#include "RegularFile.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const std::string& path, size_t maxBytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        close(fd);
        // Set after close, which may change errno itself. EINVAL keeps a refused file apart from
        // ENOENT, the one value ReadRegularFile reports as Missing.
        errno = EINVAL;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

RegularFileResult ReadRegularFile(const std::string& path, std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    int fd = OpenRegularFile(path, maxBytes);
    if (fd < 0)
        return errno == ENOENT ? RegularFileResult::Missing : RegularFileResult::Failed;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return RegularFileResult::Failed;
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            close(fd);
            bytes.clear();
            return RegularFileResult::Failed;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return RegularFileResult::Ok;
}
