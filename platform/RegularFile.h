#pragma once
// Reading files that come from outside (project folders, downloads, imports): only a
// regular file of bounded size is read, and opening never blocks, so a FIFO or a device
// put in place of a file is refused instead of hanging or filling memory.
#include <cstddef>
#include <string>

enum class RegularFileResult { Ok, Missing, Failed };

// The whole file into bytes; Failed for anything but a regular file of at most maxBytes.
RegularFileResult ReadRegularFile(const std::string& path, std::string& bytes, size_t maxBytes);

// An open descriptor of a regular file of at most maxBytes, positioned at its start and in
// blocking mode again; -1 otherwise (errno ENOENT when the file is missing).
int OpenRegularFile(const std::string& path, size_t maxBytes);
