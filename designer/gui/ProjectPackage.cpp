/*
 * Packs a project folder into one byte string of marked blocks and unpacks such a string into a
 * folder. One table of tags and file names drives both directions, so building, checking and
 * writing walk the same blocks in the same order. Received bytes can be tested piece by piece with
 * PackageScanner, and PackageComplete tests them again before a file is written. A received
 * package is unpacked into a staging folder, which then takes the target's place by rename.
 */
#include "ProjectPackage.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "FileStore.h"
#include "ProjectFile.h"
#include "SettingsSecrets.h"
#include "platform/Paths.h"

// The order decides the order of the blocks in a built package and the slots of PackageScanner:
// entry i owns first_[2 * i] for its opening marker and first_[2 * i + 1] for its closing one.
const PackageBlock kPackageBlocks[kPackageBlockCount] = {
    {"FILEPROJECT", "default.dpj"},   {"FILEBOARDS", "boards.dat"}, {"FILECAMERAS", "cameras.dat"},
    {"FILEINTEGRATORS", "integrators.dat"}, {"FILELANES", "lanes.dat"}, {"FILEPROCESSORS", "processors.dat"},
    {"FILETRIGGERS", "triggers.dat"}};

namespace {
std::string OpenMarker(const PackageBlock& b) { return std::string("<") + b.tag + ">"; }
std::string CloseMarker(const PackageBlock& b) { return std::string("<\\") + b.tag + ">"; }

// Where the block's content lies in buffer; false when a marker is missing or the closing
// one does not follow the opening one.
bool BlockSpan(const char* buffer, size_t length, const PackageBlock& b, size_t& start, size_t& end)
{
    const std::string open = OpenMarker(b), close = CloseMarker(b);
    const long p = FindBytes(buffer, open.c_str(), length);
    const long q = FindBytes(buffer, close.c_str(), length);
    // An empty block passes: with an 11-byte opening marker at offset 0, a closing marker at 11
    // gives start = end = 11, while one found at 10 or before is refused.
    if (p < 0 || q < 0 || static_cast<size_t>(q) < static_cast<size_t>(p) + open.size()) return false;
    start = static_cast<size_t>(p) + open.size();
    end = static_cast<size_t>(q);
    return true;
}

// The files a package does not carry but an opened project uses.
const char* const kKeptFiles[] = {"templates.xml", "countrycodes.txt", "layout.ini"};
}

long FindBytes(const char* buffer, const char* marker, size_t length)
{
    const size_t n = strlen(marker);
    // memmem reports an empty marker as found at the start of the buffer, so that case is turned
    // into "not found" here.
    if (n == 0 || n > length) return -1;
    const void* hit = memmem(buffer, length, marker, n);
    return hit ? static_cast<const char*>(hit) - buffer : -1;
}

std::string BuildProjectPackage(const std::string& folder, const std::string& projectName, const SecretBox& box)
{
    std::string package;
    for (const PackageBlock& b : kPackageBlocks) {
        package += OpenMarker(b);
        // The local project file bears the project's own name, while the table holds the
        // receiver's name for it, so this block cannot take its path from the table.
        if (std::strcmp(b.tag, "FILEPROJECT") == 0) {
            package += ProjectFileForRuntime(JoinPath(folder, projectName + ".dpj"), box);
        } else {
            std::string bytes;
            // The runtime cannot open this machine's protected passwords: they go as typed.
            if (ReadWholeFile(JoinPath(folder, b.fileName), bytes) == FileReadResult::Ok)
                package += OpenRecordFilePasswords(b.fileName, bytes, box);
        }
        package += CloseMarker(b);
    }
    return package;
}

bool PackageComplete(const char* buffer, size_t length)
{
    size_t start = 0, end = 0;
    for (const PackageBlock& b : kPackageBlocks)
        if (!BlockSpan(buffer, length, b, start, end)) return false;
    return true;
}

void PackageScanner::Scan(const char* buffer, size_t length)
{
    for (int i = 0; i < 2 * kPackageBlockCount; ++i) {
        if (first_[i] >= 0) continue;
        const PackageBlock& b = kPackageBlocks[i / 2];
        const std::string marker = i % 2 == 0 ? OpenMarker(b) : CloseMarker(b);
        // A marker may straddle the bytes seen before and the new ones.
        const size_t from = seen_ > marker.size() ? seen_ - marker.size() : 0;
        // With an 11-byte marker and 1000 bytes seen, the search starts at 989, early enough for a
        // marker whose first 10 bytes came last time. Offsets are stored, so buffer may move
        // between calls, but length must not shrink or length - from would wrap around.
        const long hit = FindBytes(buffer + from, marker.c_str(), length - from);
        if (hit >= 0) first_[i] = static_cast<long>(from) + hit;
    }
    seen_ = length;
}

bool PackageScanner::Complete() const
{
    for (int i = 0; i < kPackageBlockCount; ++i) {
        const long open = first_[2 * i], close = first_[2 * i + 1];
        if (open < 0 || close < 0 || close < open + static_cast<long>(OpenMarker(kPackageBlocks[i]).size()))
            return false;
    }
    return true;
}

int ProjectPackageReader(const char* buffer, size_t length, const std::string& folder)
{
    if (!PackageComplete(buffer, length)) return 0;
    for (const PackageBlock& b : kPackageBlocks) {
        size_t start = 0, end = 0;
        // The result needs no test: PackageComplete has just found this same span.
        BlockSpan(buffer, length, b, start, end);
        if (!WriteFileAtomically(JoinPath(folder, b.fileName), std::string(buffer + start, end - start), 0600))
            return 0;
    }
    return 1;
}

bool ReceiveProjectPackage(const char* buffer, size_t length, const std::string& targetFolder)
{
    namespace fs = std::filesystem;
    if (!PackageComplete(buffer, length)) return false;
    // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards.
    std::string staging = targetFolder + ".new-XXXXXX";
    if (!mkdtemp(&staging[0])) return false;
    std::error_code ec;
    // mkdtemp creates the folder with mode 0700; it is opened to 0755 because it becomes the
    // target folder itself.
    fs::permissions(staging, fs::perms(0755), ec);
    bool ok = ProjectPackageReader(buffer, length, staging) == 1;
    const bool hadTarget = DirExists(targetFolder);
    for (const char* name : kKeptFiles) {
        const std::string from = JoinPath(targetFolder, name);
        if (ok && hadTarget && FileExists(from))
            ok = fs::copy_file(from, JoinPath(staging, name), fs::copy_options::overwrite_existing, ec);
    }
    if (ok) {
        if (!hadTarget) {
            ok = rename(staging.c_str(), targetFolder.c_str()) == 0;
        } else {
            // The old folder leaves under the staging name and is removed after the swap.
            std::string old = targetFolder + ".old-XXXXXX";
            ok = mkdtemp(&old[0]) != nullptr;
            if (ok) {
                // A folder may be renamed over an empty one, which is what mkdtemp has just made.
                // If the second rename fails, the old folder is renamed back.
                ok = rename(targetFolder.c_str(), old.c_str()) == 0;
                if (ok && rename(staging.c_str(), targetFolder.c_str()) != 0) {
                    rename(old.c_str(), targetFolder.c_str());
                    ok = false;
                }
                fs::remove_all(old, ec);
            }
        }
    }
    if (!ok) fs::remove_all(staging, ec);
    return ok;
}
