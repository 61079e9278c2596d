#pragma once
// The project as it travels to and from a runtime: seven blocks, each an opening marker,
// the raw bytes of one file and a closing marker, nothing between them and nothing escaped.
#include <cstddef>
#include <string>

class SecretBox;

struct PackageBlock {
    const char* tag;        // "FILEPROJECT": markers "<FILEPROJECT>" and "<\FILEPROJECT>"
    const char* fileName;   // the name the receiver stores the file under
};
constexpr int kPackageBlockCount = 7;
extern const PackageBlock kPackageBlocks[kPackageBlockCount];

// Index of the first occurrence of marker in the first length bytes of buffer; -1 if none.
long FindBytes(const char* buffer, const char* marker, size_t length);

// The package of the project "<projectName>.dpj" in folder and its record files, the
// project file's database password in plain form; a missing file gives an empty block.
std::string BuildProjectPackage(const std::string& folder, const std::string& projectName, const SecretBox& box);

// True when buffer holds all fourteen markers, each closing one after its opening one.
bool PackageComplete(const char* buffer, size_t length);

// The same check over bytes that arrive piece by piece, each byte searched about once.
class PackageScanner {
public:
    // buffer holds everything received so far, of which the first seen bytes were seen before.
    void Scan(const char* buffer, size_t length);
    bool Complete() const;

private:
    long first_[2 * kPackageBlockCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    size_t seen_ = 0;
};

// Writes the seven files of a complete package into folder (project file as "default.dpj",
// each 0600). 1 when all seven were written, 0 otherwise (incomplete package, a file not
// written); bytes after the last block are ignored.
int ProjectPackageReader(const char* buffer, size_t length, const std::string& folder);

// Receives a package into targetFolder as a whole: the files are written into a fresh
// folder beside it that replaces targetFolder only when all seven were written; files the
// package does not carry (templates, country codes, layout) are kept from the old folder.
// False, with targetFolder as it was, otherwise.
bool ReceiveProjectPackage(const char* buffer, size_t length, const std::string& targetFolder);
