#pragma once
// Whole-file reads and safe whole-file writes for the designer's binary files.
#include <string>
#include "DorvApi.h"

enum class FileReadResult { Ok, Missing, Failed };

// Reads the whole file; Failed also when it is larger than maxBytes or not a regular file
// (a FIFO or device in its place is refused at once).
DORV_API FileReadResult ReadWholeFile(const std::string& path, std::string& bytes,
                                      size_t maxBytes = 64u << 20);

// Writes "<path>.tmp" with the given mode, checks every write, flushes it to disk and
// renames it over path. On failure the old file is left as it was and false is returned.
DORV_API bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode);
