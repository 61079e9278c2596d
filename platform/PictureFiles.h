#pragma once
// Picture files that database rows name: they are removed or copied only when they are
// what the integrators write, a regular ".jpg"/".jpeg" file reached without a symlink,
// so that a row can never make us delete or copy anything else.
#include <string>

// ".jpg" or ".jpeg", any case.
bool IsPictureName(const std::string& path);
// An absolute path to a regular picture file; no component of it is a symlink.
bool IsPlainPictureFile(const std::string& path);
// Deletes the file when it is a plain picture file; true when it was deleted.
bool RemovePictureFile(const std::string& path);
// Copies a plain picture file to target, replacing a regular file of that name (never
// writing through a symlink). True when the whole file arrived.
bool CopyPictureFile(const std::string& source, const std::string& target);
